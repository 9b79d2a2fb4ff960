// The root of the class hierarchy and components: named objects that own
// the components created for them and free them when they are freed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TComponent;
class TFormReader;
class TPropertyValue;

class TObject {
public:
    virtual ~TObject() = default;
    virtual std::string_view ClassName() const { return "TObject"; }
};

// An event that only tells who raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// What a TComponentRef registers with its component: the component
// clears every link to it when it is freed.
class TComponentLink {
public:
    TComponentLink(const TComponentLink&) = delete;
    TComponentLink& operator=(const TComponentLink&) = delete;

protected:
    explicit TComponentLink(std::function<void()> Freed) : freed_(std::move(Freed)) {}
    ~TComponentLink() { Link(nullptr); }

    void Link(TComponent* Target);
    TComponent* Target() const { return target_; }

private:
    friend class TComponent;
    void TargetFreed();

    TComponent* target_ = nullptr;
    std::function<void()> freed_;
};

// A pointer to a component that does not own it and cannot dangle: when the
// component is freed the pointer turns null, and then calls Freed when its
// holder gave one.
template <class T>
class TComponentRef : private TComponentLink {
public:
    explicit TComponentRef(std::function<void()> Freed = {}) : TComponentLink(std::move(Freed)) {}

    TComponentRef& operator=(T* Target)
    {
        Link(Target);
        return *this;
    }
    T* Get() const { return static_cast<T*>(Target()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Target() != nullptr; }
};

// A component made with an owner belongs to that owner, which holds it from
// the moment it is inserted and frees it: when the owner is freed, or
// earlier through FreeComponent. A component made without an owner belongs
// to whoever made it.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner) : owner_(AOwner) {}
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string_view ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& Name) { name_ = Name; }

    // Takes ownership of a component created for this owner; raises
    // Exception for a component created for another.
    template <class T>
    T& InsertComponent(std::unique_ptr<T> Component)
    {
        T& inserted = *Component;
        Adopt(std::move(Component));
        return inserted;
    }
    // Frees a component this one owns before its own time; raises Exception
    // for a component it does not own.
    void FreeComponent(TComponent& Component);
    TComponent* FindComponent(std::string_view Name) const;
    int ComponentCount() const { return int(components_.size()); }
    TComponent& Components(int Index) const { return *components_.at(std::size_t(Index)); }

    // Sets one property read from a form description. Returns false when the
    // class has no property of that name; raises EFormReadError for a value
    // of the wrong kind.
    virtual bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader);
    // Places a component that a description nests inside Parent; a plain
    // component has no place and ignores it. Raises EFormReadError when it
    // cannot be nested there.
    virtual void SetParentComponent(TComponent*) {}
    // True while a form description is read into the component, from its
    // creation until every property of the whole form has been read: what
    // hangs on more than one property, such as alignment, waits for Loaded.
    bool Loading() const { return loading_; }
    void SetLoading(bool Value) { loading_ = Value; }
    // Called once every property of the whole form has been read.
    virtual void Loaded() {}

protected:
    // Frees the owned components, the last created first, so that children
    // go before the parents they were created in.
    void DestroyComponents();

private:
    friend class TComponentLink;
    void Adopt(std::unique_ptr<TComponent> Component);

    TComponent* owner_;
    std::string name_;
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<TComponentLink*> links_;
    bool loading_ = false;
};
