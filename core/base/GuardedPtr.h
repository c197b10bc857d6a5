#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace tamov {

namespace detail {

// True for a weak pointer that was never given an owner (not merely one whose owner has gone).
inline bool neverOwned(const std::weak_ptr<const void>& owner)
{
    const std::weak_ptr<const void> none;
    return !owner.owner_before(none) && !none.owner_before(owner);
}

template <typename T, typename = void>
struct SelfOwned : std::false_type {
};
template <typename T>
struct SelfOwned<T, std::void_t<decltype(std::declval<const T&>().weak_from_this())>> : std::true_type {
};

} // namespace detail

/// A pointer that does not own what it points at and knows when that is gone: it is guarded by the
/// lifetime of an owner held elsewhere in a shared_ptr (a cache's entry, the scene that holds a
/// mesh), and get() answers null once the owner has been destroyed. Made from a bare pointer, an
/// object that is itself held by a shared_ptr (enable_shared_from_this) is its own guard; any other
/// is unguarded, and whoever made the pointer keeps it alive for as long as the pointer is used. A
/// plain value; the thread that owns the guarded object uses it.
template <typename T>
class GuardedPtr {
public:
    GuardedPtr() = default;
    GuardedPtr(std::nullptr_t) {}
    // Implicit: a bare pointer is the common case, and an object held by a shared_ptr guards itself.
    GuardedPtr(T* object) : m_object(object)
    {
        if constexpr (detail::SelfOwned<T>::value) {
            if (object)
                guardBy(object->weak_from_this());
        }
    }
    /// Guarded by owner: null from get() once owner is gone.
    GuardedPtr(T* object, std::weak_ptr<const void> owner) : m_object(object) { guardBy(std::move(owner)); }

    /// The object, or null when there is none or its owner is gone.
    T* get() const { return expired() ? nullptr : m_object; }
    T* operator->() const { return get(); }
    /// Only where get() is known not to be null.
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// It pointed at something whose owner has been destroyed since. (An unguarded pointer holds
    /// an empty guard, which is expired too but was never owned: no flag of its own keeps the
    /// pointer small, as render items hold two.)
    bool expired() const { return m_owner.expired() && !detail::neverOwned(m_owner); }
    /// The address it was given, to group or compare by; never to be dereferenced.
    const void* identity() const { return m_object; }

    friend bool operator==(const GuardedPtr& a, const GuardedPtr& b) { return a.get() == b.get(); }
    friend bool operator==(const GuardedPtr& a, const T* b) { return a.get() == b; }
    friend bool operator!=(const GuardedPtr& a, const T* b) { return a.get() != b; }
    friend bool operator==(const T* b, const GuardedPtr& a) { return a.get() == b; }
    friend bool operator!=(const T* b, const GuardedPtr& a) { return a.get() != b; }

private:
    void guardBy(std::weak_ptr<const void> owner) { m_owner = std::move(owner); }

    T* m_object = nullptr;
    std::weak_ptr<const void> m_owner;
};

} // namespace tamov
