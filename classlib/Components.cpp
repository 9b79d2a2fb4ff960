#include "classlib/Components.h"

#include "classlib/SysUtils.h"

#include <algorithm>
#include <utility>

void TComponentLink::Link(TComponent* Target)
{
    if (Target == target_)
        return;
    if (target_)
        std::erase(target_->links_, this);
    target_ = Target;
    if (target_)
        target_->links_.push_back(this);
}

void TComponentLink::TargetFreed()
{
    target_ = nullptr;
    if (freed_)
        freed_();
}

TComponent::~TComponent()
{
    // The links hear first, so that nothing keeps a pointer to a component
    // that is on its way out.
    for (TComponentLink* link : std::exchange(links_, {}))
        link->TargetFreed();
    DestroyComponents();
}

void TComponent::Adopt(std::unique_ptr<TComponent> Component)
{
    if (Component->Owner() != this)
        throw Exception("A component belongs to the owner it was created for");
    components_.push_back(std::move(Component));
}

void TComponent::FreeComponent(TComponent& Component)
{
    const auto found = std::find_if(components_.begin(), components_.end(),
        [&Component](const std::unique_ptr<TComponent>& owned) { return owned.get() == &Component; });
    if (found == components_.end())
        throw Exception("A component can only be freed by its owner");
    // Out of the list before it goes, so that nothing its destruction sets
    // off finds it there.
    std::unique_ptr<TComponent> owned = std::move(*found);
    components_.erase(found);
}

TComponent* TComponent::FindComponent(std::string_view Name) const
{
    for (const auto& component : components_)
        if (component->Name() == Name)
            return component.get();
    return nullptr;
}

bool TComponent::ReadProperty(std::string_view, const TPropertyValue&, TFormReader&)
{
    return false;
}

void TComponent::DestroyComponents()
{
    while (!components_.empty())
        components_.pop_back();
}
