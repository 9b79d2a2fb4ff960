// The root of the class hierarchy and components: named objects that own
// the components created for them and free them when they are freed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFormReader;
class TPropertyValue;

class TObject {
public:
    virtual ~TObject() = default;
    virtual std::string_view ClassName() const { return "TObject"; }
};

// An event that only tells who raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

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

    // Takes ownership of a component created for this owner.
    template <class T>
    T& InsertComponent(std::unique_ptr<T> Component)
    {
        T& inserted = *Component;
        components_.push_back(std::move(Component));
        return inserted;
    }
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
    // Called once every property of the whole form has been read.
    virtual void Loaded() {}

protected:
    // Frees the owned components, the last created first, so that children
    // go before the parents they were created in.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::string name_;
    std::vector<std::unique_ptr<TComponent>> components_;
};
