// A scene node: name, tag, layer, active flag, transform and components. The scene owns it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace eng {

class GameObject : public Handled {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string t) { tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag == t; }
    int Layer() const { return layer; }
    void SetLayer(int l);

    bool activeSelf() const { return activeSelfFlag; }
    bool activeInHierarchy() const { return activeInHierarchyFlag; }
    // Switching off runs OnDisable on every component of the subtree that was active and stops
    // their routines; switching on runs OnEnable (and OnCreate the first time).
    void SetActive(bool on);

    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }
    Scene& GetScene() const { return *scene; }
    bool IsDestroyed() const { return destroyPending; }
    // False while the object is being built by a template and its hooks have not run.
    bool IsLive() const { return live; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        // Taken before the move empties c. On a live, active object OnCreate and possibly OnEnable
        // have already run by the time the reference is returned, so settings made through it come
        // after those hooks.
        T& ref = *c;
        AttachComponent(std::move(c));
        return ref;
    }
    Component& AttachComponent(std::unique_ptr<Component> c);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components)
            if (!c->removed)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (!c->removed)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // The first component of type T that `pick` accepts, found without building a list.
    template <class T, class P>
    T* FindComponent(P&& pick) const {
        for (auto& c : components)
            if (!c->removed)
                if (auto* t = dynamic_cast<T*>(c.get()); t && pick(*t)) return t;
        return nullptr;
    }
    // Searches this object and then its descendants, depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchyFlag)
            if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform.Children())
            if (T* t = child->Object().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || activeInHierarchyFlag)
            for (auto& c : components)
                if (!c->removed)
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : transform.Children())
            child->Object().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform; t; t = t->parent())
            if (T* c = t->Object().GetComponent<T>()) return c;
        return nullptr;
    }
    Component* GetComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    void OnParentChanged();
    void RefreshActive(bool parentActive);
    void RunEnableHooks(Component& c);
    void RunDisableHooks(Component& c);

    Scene* scene;
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool activeSelfFlag = true;
    // Cached parent state && activeSelfFlag: a child with its own flag on is still false here
    // under an inactive parent.
    bool activeInHierarchyFlag = true;
    bool live = false;
    bool destroyPending = false;
    // Declared before components, so it is destroyed after them and still exists while their
    // destructors run.
    Transform transform{*this};
    std::vector<std::unique_ptr<Component>> components;
};

template <class T>
T* Component::GetComponent() const {
    // Defined here because the call needs the complete GameObject, which Component.h only
    // declares.
    return owner->GetComponent<T>();
}

}  // namespace eng
