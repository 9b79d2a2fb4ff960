// Parsing form descriptions into a tree of objects and properties, which
// knows no class: any class name parses, whether or not it exists.
#include "classlib/FormParser.h"
#include "classlib/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::string_view Description = R"(object Main: TNoSuchForm
  Caption = 'It''s'#32'ok'
  Font.Height = -11
  Mask = $1F
  Align = alLeft
  Style = [fsBold, fsItalic]
  object Outer: TNoSuchPanel
    Empty = []
    object Inner: TNoSuchButton
    end
  end
  object Second:
    TNoSuchLabel
  end
end
)";

TEST(FormParser, BuildsTheTreeOfObjectsWithTheirPropertiesAndLines)
{
    const TObjectNode root = ParseFormDescription(Description);

    EXPECT_EQ(root.Name, "Main");
    EXPECT_EQ(root.ClassName, "TNoSuchForm");
    EXPECT_EQ(root.NameLine, 1);
    ASSERT_EQ(root.Properties.size(), 5u);
    const auto& caption = root.Properties[0];
    EXPECT_EQ(caption.Name, "Caption");
    EXPECT_EQ(caption.Line, 2);
    // The doubled quote stands for one quote, #32 is a space, and the adjoining pieces join into a
    // single string.
    EXPECT_EQ(caption.Value.AsString(), "It's ok");
    EXPECT_EQ(root.Properties[1].Name, "Font.Height");
    EXPECT_EQ(root.Properties[1].Value.AsInteger(), -11);
    // $1F is hexadecimal: 1 * 16 + 15 = 31.
    EXPECT_EQ(root.Properties[2].Value.AsInteger(), 31);
    EXPECT_EQ(root.Properties[3].Value.AsIdentifier(), "alLeft");
    EXPECT_EQ(root.Properties[4].Value.AsSet(), (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(root.Properties[4].Line, 6);

    ASSERT_EQ(root.Children.size(), 2u);
    const TObjectNode& outer = root.Children[0];
    EXPECT_EQ(outer.Name, "Outer");
    EXPECT_EQ(outer.ClassName, "TNoSuchPanel");
    EXPECT_EQ(outer.NameLine, 7);
    ASSERT_EQ(outer.Properties.size(), 1u);
    // Empty brackets are a value of their own, a set without members, and not a missing property.
    EXPECT_TRUE(outer.Properties[0].Value.AsSet().empty());
    EXPECT_EQ(outer.Properties[0].Line, 8);
    ASSERT_EQ(outer.Children.size(), 1u);
    EXPECT_EQ(outer.Children[0].Name, "Inner");
    EXPECT_EQ(outer.Children[0].NameLine, 9);
    EXPECT_TRUE(outer.Children[0].Properties.empty());
    EXPECT_TRUE(outer.Children[0].Children.empty());

    const TObjectNode& second = root.Children[1];
    EXPECT_EQ(second.NameLine, 12);
    EXPECT_EQ(second.ClassName, "TNoSuchLabel");
    // The class name stands one line below the object's name, so the two lines are kept apart and
    // an error can point at the right one.
    EXPECT_EQ(second.ClassLine, 13);
}

TEST(FormParser, ValuesKeepTheirKind)
{
    const TObjectNode root = ParseFormDescription("object A: TA\n  N = 7\n  S = '7'\n  I = Seven\n  E = []\nend\n");
    ASSERT_EQ(root.Properties.size(), 4u);
    const std::vector<TPropertyValue::TKind> kinds{TPropertyValue::TKind::Integer, TPropertyValue::TKind::String,
        TPropertyValue::TKind::Identifier, TPropertyValue::TKind::Set};
    for (std::size_t index = 0; index < kinds.size(); ++index)
        EXPECT_EQ(root.Properties[index].Value.Kind(), kinds[index]) << root.Properties[index].Name;
    // Values are not converted on request: the string '7' is refused as an integer, just as the
    // integer 7 is refused as a string below.
    EXPECT_THROW(root.Properties[1].Value.AsInteger(), EFormReadError);
    EXPECT_THROW(root.Properties[0].Value.AsString(), EFormReadError);
    EXPECT_THROW(root.Properties[2].Value.AsBoolean(), EFormReadError);
    EXPECT_THROW(root.Properties[3].Value.AsIdentifier(), EFormReadError);
}

// Objects nested Depth deep, each on a line of its own.
std::string Nested(int Depth)
{
    // Nested(2) gives "object O1: T", "object O2: T", "end", "end". The object O of a level thus
    // stands on the line of the same number, which the expected error message relies on.
    std::string text;
    for (int level = 1; level <= Depth; ++level)
        text += "object O" + std::to_string(level) + ": T\n";
    for (int level = 1; level <= Depth; ++level)
        text += "end\n";
    return text;
}

TEST(FormParser, NestingIsBoundedSoThatNoDescriptionExhaustsTheStack)
{
    TObjectNode root = ParseFormDescription(Nested(MaxObjectDepth));
    int depth = 1;
    // The count starts at 1 for the root and follows the first child, the only one each level has,
    // down to the innermost object.
    for (const TObjectNode* object = &root; !object->Children.empty(); object = &object->Children[0])
        ++depth;
    EXPECT_EQ(depth, MaxObjectDepth);

    // The bound itself must still parse, so one level more is the smallest depth that has to fail.
    // That object is named in the message, and its number is also its line.
    const int tooDeep = MaxObjectDepth + 1;
    try {
        ParseFormDescription(Nested(tooDeep));
        ADD_FAILURE() << "parsed without an error";
    } catch (const EFormReadError& error) {
        const std::string expected = "line " + std::to_string(tooDeep) + ": 'O" + std::to_string(tooDeep)
            + "' is nested deeper than " + std::to_string(MaxObjectDepth) + " objects";
        EXPECT_NE(error.Message().find(expected), std::string::npos) << error.Message();
    }
}

} // namespace
