// The settings of one hint, which the hint manager fills for every hint and
// the show-hint event may change, and the class reference that names the
// hint window class to show it with.
#pragma once

#include "classlib/Graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

class TComponent;
class TControl;
class THintWindow;

// A class reference to THintWindow or a class derived from it: the hint
// manager creates its hint window from it. Two references are the same class
// only when they are the same object.
class THintWindowClass {
public:
    using TFactory = std::unique_ptr<THintWindow> (*)(TComponent* Owner);

    THintWindowClass(std::string_view Name, TFactory Factory, const std::type_info& Type)
        : name_(Name), factory_(Factory), type_(Type)
    {
    }

    std::string_view ClassName() const { return name_; }
    std::unique_ptr<THintWindow> Create(TComponent* Owner) const;
    // True when Window is an instance of exactly this class, not of a class derived from it.
    bool IsClassOf(const THintWindow& Window) const;

private:
    std::string_view name_;
    TFactory factory_;
    const std::type_info& type_;
};

// The class reference of T, the same object every time it is asked for.
template <class T>
const THintWindowClass* ClassRef()
{
    static const THintWindowClass reference(
        T::StaticClassName, [](TComponent* Owner) -> std::unique_ptr<THintWindow> { return std::make_unique<T>(Owner); },
        typeid(T));
    return &reference;
}

struct THintInfo {
    TControl* HintControl = nullptr;
    const THintWindowClass* HintWindowClass = nullptr;
    TPoint HintPos;
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    // The hint control's area on the screen. The show-hint event may change
    // it, but nothing reads it afterwards.
    TRect CursorRect;
    TPoint CursorPos;
    // Filled with 0. The show-hint event may change it, but nothing reads
    // it afterwards.
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    std::string HintStr;
    void* HintData = nullptr;
};

// Raised just before a hint is shown; the handler may change the text, stop
// the hint, or change its settings.
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;
