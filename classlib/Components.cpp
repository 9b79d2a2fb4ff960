#include "classlib/Components.h"

TComponent::~TComponent()
{
    DestroyComponents();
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
