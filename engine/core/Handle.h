// Weak handles: a generation-checked slot index. Once the target is removed, the handle
// compares equal to an empty reference, so a list of handles may hold stale entries safely.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace eng {

class GameObject;
class Component;
class Transform;

struct HandleId {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    bool operator==(const HandleId&) const = default;
};

// Process-wide slot table; main thread only.
class HandleTable {
public:
    static HandleId Acquire(void* target);
    static void Release(HandleId id);
    // Inline: game code follows handles hundreds of thousands of times a match.
    static void* Resolve(HandleId id) {
        const Table& t = TheTable();
        if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
        const Slot& s = t.slots[id.index];
        return s.generation == id.generation ? s.target : nullptr;
    }
    static size_t LiveCount();

private:
    struct Slot {
        void* target = nullptr;
        uint32_t generation = 1;
    };
    struct Table {
        std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
        std::vector<uint32_t> freeList;
        size_t live = 0;
    };
    static Table& TheTable() {
        static Table t;
        return t;
    }
};

class Handled {
public:
    Handled() : handleId(HandleTable::Acquire(this)) {}
    virtual ~Handled() { HandleTable::Release(handleId); }
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    HandleId Id() const { return handleId; }

private:
    HandleId handleId;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Set(target); }
    Ref(T& target) { Set(&target); }
    template <class U>
    requires std::is_base_of_v<T, U> &&(!std::is_same_v<T, U>)Ref(const Ref<U>& other) : id(other.RawId()) {}

    T* Get() const;
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const Ref& o) const {
        T* a = Get();
        T* b = o.Get();
        return a == b;
    }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { id = {}; }
    HandleId RawId() const { return id; }
    static Ref FromId(HandleId h) {
        Ref r;
        r.id = h;
        return r;
    }

private:
    void Set(T* target);
    HandleId id;
};

}  // namespace eng

namespace eng {
template <class T>
T* Ref<T>::Get() const {
    void* p = HandleTable::Resolve(id);
    return p ? static_cast<T*>(static_cast<Handled*>(p)) : nullptr;
}
template <class T>
void Ref<T>::Set(T* target) {
    id = target ? static_cast<const Handled*>(target)->Id() : HandleId{};
}
}  // namespace eng
