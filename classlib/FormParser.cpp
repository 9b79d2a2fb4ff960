/*
 * Builds the tree of objects in a form description by recursive descent, its methods taking their
 * tokens from one shared lexer. ParseObject reads an object's heading and ParseBody its contents,
 * which calls ParseObject again for each child. Peek is used where a token decides what comes
 * next, so that the method chosen still finds it. The first error throws, and no partial tree is
 * returned.
 */
#include "classlib/FormParser.h"

#include "classlib/FormLexer.h"

namespace {

class TFormParser {
public:
    // The lexer keeps a view of Description and no copy, so the text must outlive the parser.
    // Tokens own their strings.
    explicit TFormParser(std::string_view Description) : lexer_(Description) {}

    TObjectNode ParseRoot()
    {
        TObjectNode root = ParseObject(1);
        const TFormToken trailing = lexer_.Next();
        if (trailing.Kind != TFormToken::TKind::End)
            FailAtLine(trailing.Line, "unexpected '" + trailing.Text + "' after the form's end");
        return root;
    }

private:
    // An object from its keyword to its 'end', at Depth counted from the root's 1.
    TObjectNode ParseObject(int Depth)
    {
        const TFormToken keyword = Expect(TFormToken::TKind::Identifier, "'object'");
        if (keyword.Text != "object")
            FailAtLine(keyword.Line, "expected 'object', found '" + keyword.Text + "'");
        TObjectNode object;
        const TFormToken name = Expect(TFormToken::TKind::Identifier, "a component name");
        const TFormToken colon = Expect(TFormToken::TKind::Symbol, "':'");
        if (!colon.IsSymbol(':'))
            FailAtLine(colon.Line, "expected ':' after '" + name.Text + "'");
        const TFormToken className = Expect(TFormToken::TKind::Identifier, "a class name");
        // Tested before ParseBody can recurse, which bounds the recursion whatever the text holds.
        // An object at depth MaxObjectDepth is accepted, one a level deeper is refused.
        if (Depth > MaxObjectDepth)
            FailAtLine(name.Line, "'" + name.Text + "' is nested deeper than " + std::to_string(MaxObjectDepth) + " objects");
        object.Name = name.Text;
        object.NameLine = name.Line;
        object.ClassName = className.Text;
        object.ClassLine = className.Line;
        ParseBody(object, Depth);
        return object;
    }

    // The properties and children of an object, up to and including its 'end'.
    void ParseBody(TObjectNode& Object, int Depth)
    {
        for (;;) {
            // This refers to the lexer's buffer, which the parsing calls below overwrite, so it
            // must not be read after them.
            const TFormToken& next = lexer_.Peek();
            if (next.Kind == TFormToken::TKind::End)
                FailAtLine(next.Line, "'" + Object.Name + "' is not closed by 'end'");
            // 'end' and 'object' are ordinary identifiers to the lexer. They have to be tested
            // before ParseProperty, which would take them for property names.
            if (next.IsWord("end")) {
                lexer_.Next();
                return;
            }
            if (next.IsWord("object"))
                Object.Children.push_back(ParseObject(Depth + 1));
            else
                Object.Properties.push_back(ParseProperty());
        }
    }

    TPropertyNode ParseProperty()
    {
        // Taken before the name is consumed, so that the property carries the line its name starts
        // on even when its value stands on a later one.
        const int line = lexer_.Peek().Line;
        std::string name = ParseDottedName();
        const TFormToken equals = Expect(TFormToken::TKind::Symbol, "'='");
        if (!equals.IsSymbol('='))
            FailAtLine(equals.Line, "expected '=' after '" + name + "'");
        return {std::move(name), ParseValue(), line};
    }

    std::string ParseDottedName()
    {
        std::string name = Expect(TFormToken::TKind::Identifier, "a property name").Text;
        // The lexer gives a dotted name as separate words and symbols: A.B arrives as three tokens
        // and is joined again here. A dot with no word after it fails in Expect.
        while (lexer_.Peek().IsSymbol('.')) {
            lexer_.Next();
            name += "." + Expect(TFormToken::TKind::Identifier, "a property name").Text;
        }
        return name;
    }

    TPropertyValue ParseValue()
    {
        const TFormToken token = lexer_.Next();
        switch (token.Kind) {
        case TFormToken::TKind::Integer:
            return TPropertyValue::Integer(token.Number);
        case TFormToken::TKind::String:
            return TPropertyValue::String(token.Text);
        case TFormToken::TKind::Identifier:
            return TPropertyValue::Identifier(token.Text);
        case TFormToken::TKind::Symbol:
            if (token.IsSymbol('['))
                return TPropertyValue::Set(ParseSetItems());
            break;
        case TFormToken::TKind::End:
            break;
        }
        // Reached by a symbol other than '[' and by the end of the text, whose token reads "end of
        // text" in the message.
        FailAtLine(token.Line, "expected a value, found '" + token.Text + "'");
    }

    // The names of a set after its '[', up to and including its ']'.
    std::vector<std::string> ParseSetItems()
    {
        std::vector<std::string> items;
        // Only here may ']' come without a name before it: [] gives an empty set, while [a,] fails
        // because a name must follow the comma.
        if (lexer_.Peek().IsSymbol(']')) {
            lexer_.Next();
            return items;
        }
        for (;;) {
            items.push_back(Expect(TFormToken::TKind::Identifier, "a set element").Text);
            const TFormToken separator = Expect(TFormToken::TKind::Symbol, "',' or ']'");
            if (separator.IsSymbol(']'))
                return items;
            if (!separator.IsSymbol(','))
                FailAtLine(separator.Line, "expected ',' or ']' in a set");
        }
    }

    // Consumes the next token and checks its kind only. Where a symbol is expected, the caller
    // still has to test which one it got. What completes the message "expected ..., found ...".
    TFormToken Expect(TFormToken::TKind Kind, std::string_view What)
    {
        TFormToken token = lexer_.Next();
        if (token.Kind != Kind)
            FailAtLine(token.Line, "expected " + std::string(What) + ", found '" + token.Text + "'");
        return token;
    }

    TFormLexer lexer_;
};

} // namespace

TObjectNode ParseFormDescription(std::string_view Description)
{
    return TFormParser(Description).ParseRoot();
}
