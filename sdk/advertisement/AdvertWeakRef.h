#pragma once
// Weak references to the ad mediation's listeners.
//
// Placements keep the caller's AdvertListener, controllers keep their
// placement, the network links keep their controller: each of these may be
// destroyed while an ad event is still on its way (a scene unloaded, a test
// fixture reset). AdvertLifeToken gives an object a token that dies with it;
// AdvertWeakRef<T> reads as none once the token is gone, and also once T is
// an engine component that was destroyed (whose memory may live until the
// end of the frame). Main thread only.
#include <memory>

#include "engine/GameObject.h"

class AdvertLifeToken {
public:
    AdvertLifeToken() : m_token(std::make_shared<char>(0)) {}
    // A copy is another object with a life of its own.
    AdvertLifeToken(const AdvertLifeToken&) : m_token(std::make_shared<char>(0)) {}
    AdvertLifeToken& operator=(const AdvertLifeToken&) { return *this; }
    virtual ~AdvertLifeToken() = default;

    std::weak_ptr<void> lifeToken() const { return m_token; }

protected:
    // A weak_ptr to `self` that expires with this object (aliasing the token),
    // for libraries that hold their listeners as weak_ptrs.
    template <class I>
    std::weak_ptr<I> weakAs(I* self) const {
        return std::shared_ptr<I>(m_token, self);
    }

private:
    std::shared_ptr<char> m_token;
};

template <class T>
class AdvertWeakRef {
public:
    AdvertWeakRef() = default;
    AdvertWeakRef(std::nullptr_t) {}
    AdvertWeakRef(T* object) : m_object(object) {
        if (object) m_token = object->lifeToken();
    }

    T* get() const {
        if (!m_object || m_token.expired()) return nullptr;
        if (auto* component = dynamic_cast<const engine::Component*>(m_object); component && component->isDestroyed())
            return nullptr;
        return m_object;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }

private:
    T* m_object = nullptr;
    std::weak_ptr<void> m_token;
};
