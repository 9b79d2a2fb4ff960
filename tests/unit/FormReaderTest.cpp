// Reading form descriptions: what a good one builds, and how a bad one fails.
// Every test reads a small sample form of its own, written out below.
#include "classlib/Application.h"
#include "classlib/ClassRegistry.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "classlib/private/ControlWidget.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

// A component class that the library does not have, joining the registry
// from this file alone as any new class does from its own.
class TSampleCounter : public TComponent {
public:
    explicit TSampleCounter(TComponent* AOwner) : TComponent(AOwner) {}
    std::string_view ClassName() const override { return "TSampleCounter"; }

    int Count = 0;
    TNotifyEvent OnCount;

    // Returning true says the property was taken. A name the class does not know goes on to the
    // base class, so inherited properties still work, and one that nobody takes ends as the
    // "unknown property" error expected further below.
    bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader) override
    {
        if (Name == "Count")
            Count = Value.AsInteger();
        else if (Name == "OnCount")
            OnCount = Reader.NotifyEvent(Value);
        else
            return TComponent::ReadProperty(Name, Value, Reader);
        return true;
    }
};

} // namespace

// The descriptions below name the class only as text. This registration is what lets the reader
// get from that text to the type.
REGISTER_COMPONENT_CLASS(TSampleCounter)

namespace {

class TSampleForm : public TForm {
public:
    explicit TSampleForm(TComponent* AOwner) : TForm(AOwner) {}
    std::string_view ClassName() const override { return "TSampleForm"; }

    // The reader fills these pointers through the published table, matching each object's name to
    // a field. One that is still null after reading had no object in the description.
    TButton* ButtonOk = nullptr;
    TPanel* PanelInfo = nullptr;
    TApplicationEvents* Events = nullptr;
    TSampleCounter* Counter = nullptr;
    int Clicks = 0;
    std::string LastHint;

    // The two handlers differ in their parameters on purpose: only this one fits a notify event,
    // and a case below binds the other to OnClick to see it refused.
    void ButtonOkClick(TObject*) { ++Clicks; }
    void EventsShowHint(std::string& HintStr, bool&, THintInfo&) { LastHint = HintStr; }

protected:
    const TPublishedTable& Published() const override
    {
        // The table is built at the first call and shared by all forms of the class, so it holds
        // names and members, not the values of one form. An object or handler that is not listed
        // here cannot be read by name.
        static const TPublishedTable table{
            {
                PUBLISHED_FIELD(TSampleForm, ButtonOk),
                PUBLISHED_FIELD(TSampleForm, PanelInfo),
                PUBLISHED_FIELD(TSampleForm, Events),
                PUBLISHED_FIELD(TSampleForm, Counter),
            },
            {
                PUBLISHED_METHOD(TSampleForm, ButtonOkClick),
                PUBLISHED_METHOD(TSampleForm, EventsShowHint),
            },
        };
        return table;
    }
};

// Besides plain values this covers a doubled quote, a character given by number, a negative
// position, a hexadecimal one and an empty string. The event names refer to the methods published
// above.
constexpr std::string_view GoodDescription = R"(object SampleForm: TSampleForm
  Caption = 'Prova d''esempio'#233
  Width = 300
  object ButtonOk: TButton
    Left = -4
    Top = $10
    Caption = 'OK'
    Hint = 'Breve|Lungo'
    OnClick = ButtonOkClick
  end
  object PanelInfo: TPanel
    Hint = ''
    ParentShowHint = False
    ShowHint = True
  end
  object Events: TApplicationEvents
    OnShowHint = EventsShowHint
  end
end
)";

TEST(FormReader, BuildsComponentsSetsPropertiesAndBindsHandlers)
{
    TSampleForm form(nullptr);
    form.CreateFrom(GoodDescription);

    EXPECT_EQ(form.Name(), "SampleForm");
    // Character 233 is an e with an acute accent, which takes the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(form.Caption(), "Prova d'esempio\xC3\xA9");
    ASSERT_NE(form.ButtonOk, nullptr);
    ASSERT_NE(form.PanelInfo, nullptr);
    ASSERT_NE(form.Events, nullptr);
    EXPECT_EQ(form.ButtonOk->Parent(), &form);
    EXPECT_EQ(form.ButtonOk->Left(), -4);
    // $10 is hexadecimal for 16.
    EXPECT_EQ(form.ButtonOk->Top(), 16);
    EXPECT_EQ(form.ButtonOk->Hint(), "Breve|Lungo");
    EXPECT_TRUE(form.PanelInfo->ShowHint());
    EXPECT_FALSE(form.PanelInfo->ParentShowHint());

    // Clicking goes through the bound OnClick, so the counter shows that the handler was bound to
    // this very form.
    form.ButtonOk->Click();
    EXPECT_EQ(form.Clicks, 1);
    std::string text = "hint";
    bool canShow = true;
    THintInfo info;
    // The event is called directly, with no hint on the screen. The handler copies the text into
    // LastHint, where the check finds it.
    form.Events->OnShowHint(text, canShow, info);
    EXPECT_EQ(form.LastHint, "hint");
}

// Found by fuzzing: font heights at the ends of the integer range once
// overflowed while they were converted.
TEST(FormReader, FontHeightsOfAnySizeConvertWithoutOverflow)
{
    // The size is three quarters of the height with the opposite sign, rounded to the nearest: -11
    // gives 8.25 and so 8, and 793213133 gives -594909849.75 and so -594909850. The lowest integer
    // is included because its negation does not fit in 32 bits.
    const std::vector<std::pair<std::string, int>> heights{
        {"-2147483648", 1610612736}, {"2147483647", -1610612735}, {"793213133", -594909850}, {"-11", 8}, {"0", 0}};
    for (const auto& [height, size] : heights) {
        SCOPED_TRACE(height);
        TSampleForm form(nullptr);
        form.CreateFrom("object SampleForm: TSampleForm\n  Font.Height = " + height + "\nend\n");
        EXPECT_EQ(form.Font().Height, std::stoll(height));
        EXPECT_EQ(form.Font().Size(), size);
        TFont font = form.Font();
        // Setting the size just read must give that size again. The height is not compared,
        // because several heights can share one size once rounded.
        font.SetSize(form.Font().Size());
        EXPECT_EQ(font.Size(), size);
    }
    TFont font;
    font.SetSize(std::numeric_limits<int>::max());
    // Four thirds of the largest size lies far beyond 32 bits, so the height stops at the lowest
    // integer instead of wrapping round to another sign.
    EXPECT_EQ(font.Height, std::numeric_limits<int>::min());
}

// The fuzzer's input: a huge font height, then text that is no property.
TEST(FormReader, FuzzedDescriptionWithAHugeFontHeightFailsCleanly)
{
    TSampleForm form(nullptr);
    try {
        form.CreateFrom("object SampleForm: TSampleForm\n Caption = 'Tessivo'\n  Color = clBtnFace\n"
                                    "  Font.Height = 000000000000000793213133-00\nat\nt");
        ADD_FAILURE() << "read without an error";
    } catch (const EFormReadError& error) {
        EXPECT_NE(error.Message().find("line 4: expected a property name, found '-00'"), std::string::npos) << error.Message();
    }
    // The same form is read again, to show that a failed reading leaves it usable.
    form.CreateFrom("object SampleForm: TSampleForm\n  Font.Height = 793213133\nend\n");
    EXPECT_EQ(form.Font().Height, 793213133);
}

struct BadDescription {
    const char* What;
    std::string Text;
    std::string Message; // The error must say this, line number included.
};

TEST(FormReader, BadDescriptionsFailNamingLineAndName)
{
    const std::string head = "object SampleForm: TSampleForm\n";
    // Each text breaks one rule. The large numbers are chosen so that cutting them to 32 bits
    // would give an acceptable value: 4294967296 is 2 to the power of 32 and would become 0, while
    // -4294967297 and $7FFFFFFFFFFFFFFF would both become $FFFFFFFF. They must be refused before
    // any such narrowing.
    const std::vector<BadDescription> cases{
        {"syntax: no equals sign", head + "  Caption 'x'\nend\n", "line 2: expected '=', found 'x'"},
        {"syntax: unterminated string", head + "  Caption = 'x\nend\n", "line 2: unterminated string"},
        {"syntax: object never ends", head + "  object ButtonOk: TButton\n", "line 3: 'ButtonOk' is not closed by 'end'"},
        {"syntax: stray character", head + "  Caption = @\nend\n", "line 2: unexpected character '@'"},
        {"syntax: text after the end", head + "end\nend\n", "line 3: unexpected 'end'"},
        {"unknown class", head + "  object ButtonOk: TFancyButton\n  end\nend\n", "line 2: unknown class 'TFancyButton'"},
        {"form of another class", "object SampleForm: TOtherForm\nend\n", "line 1: the description is of class 'TOtherForm'"},
        {"unknown property", head + "  object ButtonOk: TButton\n    Colour = 3\n  end\nend\n",
            "line 3: unknown property 'Colour' of TButton"},
        {"unknown sub-property", head + "  Font.Weight = 3\nend\n", "line 2: unknown property 'Font.Weight' of TSampleForm"},
        {"unknown field", head + "  object ButtonCancel: TButton\n  end\nend\n", "line 2: unknown field 'ButtonCancel'"},
        {"field of another class", head + "  object ButtonOk: TPanel\n  end\nend\n",
            "line 2: field 'ButtonOk' cannot hold a TPanel"},
        {"unknown handler", head + "  object ButtonOk: TButton\n    OnClick = ButtonCancelClick\n  end\nend\n",
            "line 3: property 'OnClick' of ButtonOk: unknown handler 'ButtonCancelClick'"},
        {"handler of another kind", head + "  object ButtonOk: TButton\n    OnClick = EventsShowHint\n  end\nend\n",
            "line 3: property 'OnClick' of ButtonOk: handler 'EventsShowHint' does not fit a notify event"},
        {"string for an integer", head + "  Width = 'wide'\nend\n", "line 2: property 'Width' of SampleForm: expected a 32-bit integer"},
        {"integer for a string", head + "  Caption = 12\nend\n", "line 2: property 'Caption' of SampleForm: expected a string"},
        {"integer beyond 32 bits", head + "  Width = 4294967296\nend\n", "line 2: property 'Width' of SampleForm: expected a 32-bit integer"},
        {"name for a boolean", head + "  ShowHint = Yes\nend\n", "line 2: property 'ShowHint' of SampleForm: expected True or False"},
        {"unknown colour", head + "  Color = clPlaid\nend\n", "line 2: property 'Color' of SampleForm: expected a colour"},
        {"colour one beyond 32 bits", head + "  Color = 4294967296\nend\n",
            "line 2: property 'Color' of SampleForm: expected a colour"},
        {"colour far beyond 32 bits", head + "  Color = $7FFFFFFFFFFFFFFF\nend\n",
            "line 2: property 'Color' of SampleForm: expected a colour"},
        {"negative colour", head + "  Color = -1\nend\n", "line 2: property 'Color' of SampleForm: expected a colour"},
        {"negative colour beyond 32 bits", head + "  Color = -4294967297\nend\n",
            "line 2: property 'Color' of SampleForm: expected a colour"},
        {"font colour beyond 32 bits", head + "  Font.Color = 4294967296\nend\n",
            "line 2: property 'Font.Color' of SampleForm: expected a colour"},
        {"number beyond 64 bits", head + "  Color = 99999999999999999999\nend\n", "line 2: number too large"},
        {"unknown alignment", head + "  object ButtonOk: TButton\n    Align = alMiddle\n  end\nend\n",
            "line 3: property 'Align' of ButtonOk: 'alMiddle' is not an alignment"},
        {"unknown font style", head + "  Font.Style = [fsBlinking]\nend\n",
            "line 2: property 'Font.Style' of SampleForm: 'fsBlinking' is not a font style"},
        {"control outside a windowed parent", head + "  object Events: TApplicationEvents\n    object ButtonOk: TButton\n    end\n  end\nend\n",
            "line 3: control 'ButtonOk' must be inside a windowed control"},
        {"component twice", head + "  object ButtonOk: TButton\n  end\n  object ButtonOk: TButton\n  end\nend\n",
            "line 4: a second component named 'ButtonOk'"},
        {"empty text", "", "line 1: expected 'object'"},
        {"unknown property of a registered class", head + "  object Counter: TSampleCounter\n    Total = 3\n  end\nend\n",
            "line 3: unknown property 'Total' of TSampleCounter"},
        {"handler for a registered class's event", head + "  object Counter: TSampleCounter\n    OnCount = Missing\n  end\nend\n",
            "line 3: property 'OnCount' of Counter: unknown handler 'Missing'"},
    };
    for (const BadDescription& bad : cases) {
        SCOPED_TRACE(bad.What);
        // A new form for each case keeps what one failed reading has already built from affecting
        // the next.
        TSampleForm form(nullptr);
        try {
            form.CreateFrom(bad.Text);
            ADD_FAILURE() << "read without an error";
        } catch (const EFormReadError& error) {
            // Only a part of the message is looked for, so the reader may put more text around it.
            EXPECT_NE(error.Message().find(bad.Message), std::string::npos) << error.Message();
        }
    }
}

// The sample form with its button, read from a description that sets
// FormProperty on the form and ButtonProperty, when there is one, on the button.
void ReadSampleForm(TSampleForm& Form, const std::string& FormProperty, const std::string& ButtonProperty = "")
{
    // FormProperty may hold several lines, as long as they are properties, since they come before
    // the button. An empty ButtonProperty leaves a blank line, which the parser skips.
    Form.CreateFrom("object SampleForm: TSampleForm\n  " + FormProperty + "\n  object ButtonOk: TButton\n    "
            + ButtonProperty + "\n  end\nend\n");
}

TEST(FormReader, ColoursReadByNameOrByNumberUpTo32Bits)
{
    // Red is the lowest byte, so $0000FF is clRed. 4294967295 is the largest number accepted, one
    // below the first that is refused among the bad descriptions, and $80000018 shows that a
    // system colour may also be given by its number.
    const std::vector<std::pair<std::string, TColor>> colours{
        {"clBlack", clBlack}, {"clWhite", clWhite}, {"clSilver", clSilver}, {"clGray", clGray},
        {"clBlue", clBlue}, {"clGreen", clGreen}, {"clRed", clRed}, {"clWindowText", clWindowText},
        {"clBtnFace", clBtnFace}, {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk},
        {"0", 0}, {"$0000FF", clRed}, {"4294967295", 0xFFFFFFFF}, {"$80000018", clInfoBk},
    };
    for (const auto& [text, colour] : colours) {
        SCOPED_TRACE(text);
        TSampleForm form(nullptr);
        // The same text is set on the form and on its font, so both ways of reading a colour are
        // held to the same values.
        ReadSampleForm(form, "Color = " + text + "\n  Font.Color = " + text);
        EXPECT_EQ(form.Color(), colour);
        EXPECT_EQ(form.Font().Color, colour);
    }
}

TEST(FormReader, AlignmentsReadByName)
{
    const std::vector<std::pair<std::string, TAlign>> alignments{
        {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop}, {"alBottom", TAlign::alBottom},
        {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient},
    };
    for (const auto& [name, alignment] : alignments) {
        SCOPED_TRACE(name);
        TSampleForm form(nullptr);
        // The helper needs some property for the form. The width only fills that place and is not
        // checked.
        ReadSampleForm(form, "Width = 300", "Align = " + name);
        EXPECT_EQ(form.ButtonOk->Align, alignment);
    }
}

// A form whose description lists its controls neither in tab order nor
// from left to right.
class TOrderSampleForm : public TForm {
public:
    explicit TOrderSampleForm(TComponent* AOwner) : TForm(AOwner) {}
    std::string_view ClassName() const override { return "TOrderSampleForm"; }

    TPanel* PanelWide = nullptr;
    TPanel* PanelNarrow = nullptr;
    TButton* ButtonFirst = nullptr;
    TButton* ButtonSecond = nullptr;
    TButton* ButtonThird = nullptr;

protected:
    // This table pairs names and members by hand instead of through the macros. The second list is
    // empty because the form has no handlers.
    const TPublishedTable& Published() const override
    {
        using F = TOrderSampleForm;
        static const TPublishedTable table{
            {
                PublishedField("PanelWide", &F::PanelWide),
                PublishedField("PanelNarrow", &F::PanelNarrow),
                PublishedField("ButtonFirst", &F::ButtonFirst),
                PublishedField("ButtonSecond", &F::ButtonSecond),
                PublishedField("ButtonThird", &F::ButtonThird),
            },
            {},
        };
        return table;
    }
};

// The wide panel comes first although its Left of 150 puts it behind the narrow one at 20, and the
// buttons come in reverse tab order. One panel names Align before Left and the other after it, so
// aligning as soon as Align is read would lose a design position.
constexpr std::string_view OutOfOrderDescription = R"(object OrderForm: TOrderSampleForm
  Width = 500
  Height = 300
  object PanelWide: TPanel
    Align = alLeft
    Left = 150
    Width = 200
  end
  object ButtonThird: TButton
    Left = 400
    Top = 200
    TabOrder = 2
  end
  object ButtonSecond: TButton
    Left = 400
    Top = 100
    TabOrder = 1
  end
  object PanelNarrow: TPanel
    Left = 20
    Width = 120
    Align = alLeft
  end
  object ButtonFirst: TButton
    Left = 400
    Top = 10
    TabOrder = 0
  end
end
)";

// The focus chain is a ring that also holds widgets the Tab key passes over, so those are skipped.
// Coming back to the start ends the search, and From itself is returned when there is no other
// stop.
QWidget* NextTabStop(QWidget& From)
{
    QWidget* next = From.nextInFocusChain();
    while (next != &From && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

TEST(FormReader, LoadedFormHasTheTabOrderAndAlignmentItNamesWhateverTheListingOrder)
{
    TOrderSampleForm form(nullptr);
    form.CreateFrom(OutOfOrderDescription);

    // The two checks together fix the order of all three buttons: first to second, then second to
    // third.
    EXPECT_EQ(NextTabStop(WidgetOf(*form.ButtonFirst)), &WidgetOf(*form.ButtonSecond));
    EXPECT_EQ(NextTabStop(WidgetOf(*form.ButtonSecond)), &WidgetOf(*form.ButtonThird));
    // Left-aligned controls stand side by side from the left edge, in the
    // order of their design positions, over the whole client height.
    EXPECT_EQ(form.PanelNarrow->BoundsRect(), Bounds(0, 0, 120, form.ClientHeight()));
    // The design position decides only the order. The narrow panel takes 120 pixels from the left
    // edge, so the wide one starts at 120 and not at its own 150.
    EXPECT_EQ(form.PanelWide->BoundsRect(), Bounds(120, 0, 200, form.ClientHeight()));
    // With a client height of 0 the two checks above would pass for panels that cannot be seen.
    EXPECT_GT(form.ClientHeight(), 0);
}

TEST(FormReader, FontStylesReadAsASetOfNames)
{
    // A name given twice counts once, and the space after a comma may be left out.
    const std::vector<std::pair<std::string, TFontStyles>> sets{
        {"[]", {}},
        {"[fsItalic]", {fsItalic}},
        {"[fsBold, fsItalic, fsUnderline, fsStrikeOut]", {fsBold, fsItalic, fsUnderline, fsStrikeOut}},
        {"[fsUnderline,fsUnderline]", {fsUnderline}},
    };
    for (const auto& [text, styles] : sets) {
        SCOPED_TRACE(text);
        TSampleForm form(nullptr);
        ReadSampleForm(form, "Font.Style = " + text);
        EXPECT_EQ(form.Font().Style, styles);
    }
}

// TSampleCounter joined the registry from this file only: the reader creates
// it by its class name, and the class reads its own properties, events
// bound to the form's handlers included.
TEST(FormReader, ClassRegisteredFromItsOwnFileIsCreatedAndReadsItsOwnProperties)
{
    TSampleForm form(nullptr);
    // OnCount names the same handler that a button's OnClick uses, as both are notify events.
    form.CreateFrom(R"(object SampleForm: TSampleForm
  object Counter: TSampleCounter
    Count = 3
    OnCount = ButtonOkClick
  end
end
)");
    ASSERT_NE(form.Counter, nullptr);
    EXPECT_EQ(form.Counter->Name(), "Counter");
    // The form is the owner, so the test does not delete the counter itself.
    EXPECT_EQ(form.Counter->Owner(), &form);
    EXPECT_EQ(form.Counter->Count, 3);
    // The sample class does not raise its event by itself, so the test calls it. The form's click
    // counter then shows which handler was bound.
    form.Counter->OnCount(form.Counter);
    EXPECT_EQ(form.Clicks, 1);
}

TEST(ClassRegistry, EveryComponentClassOfTheLibraryIsFoundByItsName)
{
    // The names are listed by hand, so a class added to the library is covered only once its name
    // is added here.
    for (const std::string_view name : {"TApplicationEvents", "TButton", "TCheckBox", "TColorDialog", "TGroupBox", "TPanel"}) {
        SCOPED_TRACE(name);
        const TComponentFactory create = TClassRegistry::Find(name);
        // Find returns null for a name it does not know, so the test has to stop here before
        // calling the result.
        ASSERT_NE(create, nullptr);
        TSampleForm owner(nullptr);
        // The caller holds the new component. It is declared after its owner and therefore goes
        // first, while the owner still exists.
        const std::unique_ptr<TComponent> component = create(&owner);
        // The registry goes by the name given at registration, which is separate from what
        // ClassName returns, so the two have to be compared.
        EXPECT_EQ(component->ClassName(), name);
        EXPECT_EQ(component->Owner(), &owner);
    }
    EXPECT_EQ(TClassRegistry::Find("TForm"), nullptr) << "a form is a root, never created by a description";
    EXPECT_EQ(TClassRegistry::Find("tbutton"), nullptr) << "names are exact";
}

TEST(ClassRegistry, ASecondClassUnderATakenNameIsRefusedAndChangesNothing)
{
    // The constructor does the registering, so making the object is enough to cause the refusal.
    EXPECT_THROW(TClassRegistration<TSampleCounter>("TButton"), std::logic_error);
    TSampleForm owner(nullptr);
    // The name must still create the first class registered under it. The component made here
    // lives until the whole statement ends, long enough for its class name to be compared.
    EXPECT_EQ(TClassRegistry::Find("TButton")(&owner)->ClassName(), "TButton");
}

} // namespace
