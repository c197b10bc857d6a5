#include "plugin/PageLog.h"

namespace tamov {

void PageLog::attach(Logger* page)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_page = page;
}

void PageLog::detach(Logger* page)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_page == page)
        m_page = nullptr;
}

void PageLog::notify(Level level, const char* text)
{
    // Under the lock: the page logger cannot be detached and destroyed while it is handed the text.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_page)
        m_page->notify(level, text);
    else
        Logger::Standard().notify(level, text);
}

} // namespace tamov
