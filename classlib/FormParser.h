// Turns a form description into a tree of objects and their properties,
// knowing no class: what a name or a class means is for the form reader.
//
//   object FormMain: TFormMain
//     Caption = 'Main'
//     object ButtonOk: TButton
//       Left = 8
//       OnClick = ButtonOkClick
//     end
//   end
#pragma once

#include "classlib/PropertyValue.h"

#include <string>
#include <string_view>
#include <vector>

struct TPropertyNode {
    // Dotted for a property of a property: "Font.Height".
    std::string Name;
    TPropertyValue Value;
    int Line = 0;
};

struct TObjectNode {
    std::string Name;
    int NameLine = 0;
    std::string ClassName;
    int ClassLine = 0;
    // In the order the description lists them.
    std::vector<TPropertyNode> Properties;
    std::vector<TObjectNode> Children;
};

// The objects nested deeper than this are refused, so that reading a
// description, however long, never runs out of stack.
inline constexpr int MaxObjectDepth = 256;

// The root object of Description. Raises EFormReadError naming the line for
// text that is not a description.
TObjectNode ParseFormDescription(std::string_view Description);
