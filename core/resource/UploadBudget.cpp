/*
 * Books upload time per frame: each Upload times its own lifetime on the steady clock and books it
 * through spend when destroyed.
 */
#include "core/resource/UploadBudget.h"

namespace tamov {

void UploadBudget::beginFrame()
{
    // Kept before clearing, so startedLastFrame reports the frame just ended.
    m_startedLastFrame = m_started;
    m_started = 0;
    m_spent = 0.0;
}

void UploadBudget::spend(double seconds)
{
    ++m_started;
    m_spent += seconds;
}

UploadBudget::Upload::Upload(UploadBudget* budget) : m_budget(budget)
{
    if (m_budget)
        m_start = std::chrono::steady_clock::now();
}

UploadBudget::Upload::~Upload()
{
    if (m_budget)
        m_budget->spend(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
}

} // namespace tamov
