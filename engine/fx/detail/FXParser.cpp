/*
 * Turns effect source text into an FXEffectDescription. A Lexer cuts the text into tokens, and a
 * recursive-descent Parser with one token of lookahead checks them statement by statement and
 * fills the description, which FXParser::parse hands over only when the whole text is accepted. A
 * failing parser method leaves a message and returns false, and the callers pass that up to run(),
 * which puts the line number in front. Technique bodies are skipped, so what comes out is
 * parameters with their annotations, the script class and the technique names.
 */
#include "engine/fx/detail/FXParser.h"

#include "core/io/RegularFile.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <set>


namespace velmaris {
namespace engine {
namespace fx {

namespace {

// Bounds on what one file may declare, so a hostile file costs little.
constexpr std::size_t maxParameters = 1024;
// Counted per annotation block, so each parameter has its own allowance.
constexpr std::size_t maxAnnotations = 64;
// Stops a brace list while it is being read. No type takes more than 4 values, so a list of 5 to
// 16 is read and then refused by checkValues(), and a 17th value ends the reading.
constexpr std::size_t maxValues = 16;

const char utf8ByteOrderMark[] = "\xEF\xBB\xBF";

bool startsWithByteOrderMark(const std::string& text)
{
    // compare() cuts the range to the text's length, so a text shorter than three bytes is simply
    // unequal.
    return text.compare(0, 3, utf8ByteOrderMark) == 0;
}

// The byte as it may stand in a log line: printable ASCII as itself, any
// other byte (control, NUL, high) as \xNN, so a file cannot put terminal
// control sequences into the log.
std::string printable(char c)
{
    // char may be signed; without the cast a high byte would be negative and give a negative index
    // into digits.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f)
        return std::string(1, c);
    static const char digits[] = "0123456789abcdef";
    // The high half of the byte comes first: 0x1b gives digits 1 and 11, written as \x1b.
    return std::string("\\x") + digits[byte >> 4] + digits[byte & 0xf];
}

// One lexical unit. For a String, text holds the content without quotes and with escapes resolved;
// number has a meaning only for a Number. The line is the one the token starts on.
struct Token {
    enum Kind { End, Identifier, Number, String, Symbol } kind = End;
    std::string text;
    float number = 0.0f;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(const std::string& text) : text(text), pos(startsWithByteOrderMark(text) ? 3 : 0) {}

    // False with `error` set on a character that starts no token.
    bool next(Token& token, std::string& error)
    {
        // Skipping comes first so that token.line is the line of the token itself, not of the
        // blanks or comments before it.
        skipSpaceAndComments();
        token = Token();
        token.line = line;
        // The end of the text is a token of kind End, not an error. The position stays put, so
        // further calls return End again.
        if (pos >= text.size())
            return true;
        const char c = text[pos];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = pos;
            while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
                ++pos;
            token.kind = Token::Identifier;
            token.text = text.substr(start, pos - start);
            return true;
        }
        // Signs and the dot always start a number here, so they never come out as symbols, and a
        // lone "-" is a malformed number.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            const char* begin = text.data() + pos;
            const char* end = text.data() + text.size();
            const char* digits = begin;
            if (*digits == '+')
                ++digits; // from_chars takes no plus sign
            float value = 0.0f;
            // from_chars ignores the locale, so "0.5" reads the same everywhere. A value out of
            // float's range, such as 1e99, sets ec and is refused as well.
            const auto parsed = std::from_chars(digits, end, value);
            if (parsed.ec != std::errc() || parsed.ptr == digits) {
                error = "malformed number";
                return false;
            }
            pos = static_cast<std::size_t>(parsed.ptr - text.data());
            // An 'f' suffix as in C.
            if (pos < text.size() && (text[pos] == 'f' || text[pos] == 'F'))
                ++pos;
            token.kind = Token::Number;
            token.number = value;
            return true;
        }
        if (c == '"') {
            ++pos;
            std::string value;
            while (pos < text.size() && text[pos] != '"') {
                if (text[pos] == '\n') {
                    error = "line break inside a string";
                    return false;
                }
                // The backslash is dropped and the next character is taken as it stands: \" puts a
                // quote into the text without ending it, and \n gives the letter n, not a line
                // break.
                if (text[pos] == '\\' && pos + 1 < text.size())
                    ++pos;
                value += text[pos++];
            }
            if (pos >= text.size()) {
                error = "unterminated string";
                return false;
            }
            ++pos;
            token.kind = Token::String;
            token.text = value;
            return true;
        }
        // Each punctuation character is a token of its own. A slash that opens a comment has been
        // skipped before this point.
        if (std::ispunct(static_cast<unsigned char>(c))) {
            ++pos;
            token.kind = Token::Symbol;
            token.text = std::string(1, c);
            return true;
        }
        error = "unexpected character '" + printable(c) + "'";
        return false;
    }

    int getLine() const { return line; }

private:
    void skipSpaceAndComments()
    {
        while (pos < text.size()) {
            const char c = text[pos];
            // Tested before isspace(), which also accepts a line break and would move past it
            // without counting the line.
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos;
            } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
                // Stops at the line break and leaves it to the outer loop, which counts it.
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
            } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
                pos += 2;
                while (pos + 1 < text.size() && !(text[pos] == '*' && text[pos + 1] == '/')) {
                    if (text[pos] == '\n')
                        ++line;
                    ++pos;
                }
                // An unclosed comment runs to the end of the text and is not an error; the clamp
                // keeps the position within the text.
                pos = pos + 2 <= text.size() ? pos + 2 : text.size();
            } else {
                break;
            }
        }
    }

    // A reference, so the text must outlive the lexer and the parser that holds it.
    const std::string& text;
    std::size_t pos;
    int line = 1;
};

// Number of floats a type holds; 0 for the text types.
int valueCount(const std::string& type)
{
    // int and bool are held as a float too, like the other numeric types.
    if (type == "float" || type == "int" || type == "bool")
        return 1;
    if (type == "float2")
        return 2;
    if (type == "float3")
        return 3;
    if (type == "float4")
        return 4;
    // An unknown word also gives 0, so callers check isType() before they rely on the count.
    return 0;
}

bool isType(const std::string& word)
{
    // Keep this in step with valueCount(): a numeric type added only here would count 0 and be
    // treated as text.
    static const std::set<std::string> types{"float", "float2", "float3", "float4", "int", "bool", "string", "texture"};
    return types.count(word) != 0;
}

// Grammar rules as methods that share one lookahead token. A rule finds its first token in current
// and, on success, leaves current on the token after its last one; the next rule depends on that.
class Parser {
public:
    explicit Parser(const std::string& text) : lexer(text) {}

    bool run(FXEffectDescription& out, std::string& error)
    {
        // The first token must be loaded before any rule looks at current. Empty text gives End at
        // once and succeeds with an empty description.
        if (!advance())
            return fail(error);
        while (current.kind != Token::End) {
            if (!statement(out))
                return fail(error);
        }
        return true;
    }

private:
    bool fail(std::string& error)
    {
        error = "line " + std::to_string(current.line) + ": " + message;
        return false;
    }

    bool advance()
    {
        std::string lexError;
        if (!lexer.next(current, lexError)) {
            message = lexError;
            current.line = lexer.getLine();
            return false;
        }
        return true;
    }

    bool expect(const char* symbol)
    {
        // A false result can also come from advance() below, when the symbol was right but the
        // next token is malformed. The message is set in both cases.
        if (current.kind != Token::Symbol || current.text != symbol) {
            message = std::string("expected '") + symbol + "'";
            return false;
        }
        return advance();
    }

    // The kind is compared too, so a quoted "}" is not taken for a closing brace.
    bool isSymbol(const char* symbol) const { return current.kind == Token::Symbol && current.text == symbol; }

    bool statement(FXEffectDescription& out)
    {
        if (current.kind != Token::Identifier) {
            message = "expected a declaration";
            return false;
        }
        if (current.text == "effect") {
            if (!advance())
                return false;
            std::vector<boost::shared_ptr<FXAnnotation>> annotations;
            if (!annotationBlock(annotations) || !expect(";"))
                return false;
            // The type is tested first because any_cast throws on a value that is not text. With
            // several ScriptClass annotations the last one wins.
            for (const auto& annotation : annotations)
                if (annotation->getName() == "ScriptClass" && annotation->getFirstValue().type() == typeid(std::string))
                    out.scriptClass = boost::any_cast<std::string>(annotation->getFirstValue());
            return true;
        }
        if (current.text == "technique")
            return technique(out);
        return declaration(out);
    }

    // technique Name { ... } : the body is kept for its name only and never
    // interpreted.
    bool technique(FXEffectDescription& out)
    {
        if (!advance())
            return false;
        if (current.kind != Token::Identifier) {
            message = "expected a technique name";
            return false;
        }
        const std::string name = current.text;
        if (!advance() || !expect("{"))
            return false;
        // The opening brace is already consumed, so counting starts at 1. For "{ pass p0 { } }"
        // the depth goes 1, 2, 1, 0.
        int depth = 1;
        while (depth > 0) {
            // Needed to end the loop: advance() keeps succeeding at the end of the text, and the
            // depth would never reach 0.
            if (current.kind == Token::End) {
                message = "unterminated technique '" + name + "'";
                return false;
            }
            if (isSymbol("{"))
                ++depth;
            else if (isSymbol("}"))
                --depth;
            // This also runs for the last closing brace, so current is past the body when the loop
            // ends. The body still has to consist of valid tokens.
            if (!advance())
                return false;
        }
        // A semicolon after the body is optional.
        if (isSymbol(";") && !advance())
            return false;
        out.techniques.push_back(name);
        return true;
    }

    bool declaration(FXEffectDescription& out)
    {
        FXParameterDeclaration parameter;
        parameter.type = current.text;
        if (!isType(parameter.type)) {
            message = "unknown type '" + parameter.type + "'";
            return false;
        }
        if (!advance())
            return false;
        if (current.kind != Token::Identifier) {
            message = "expected a parameter name";
            return false;
        }
        parameter.name = current.text;
        if (!advance())
            return false;
        if (isSymbol(":")) {
            if (!advance())
                return false;
            if (current.kind != Token::Identifier) {
                message = "expected a semantic";
                return false;
            }
            parameter.semantic = current.text;
            if (!advance())
                return false;
        }
        if (isSymbol("<") && !annotationBlock(parameter.annotations))
            return false;
        const int count = valueCount(parameter.type);
        if (isSymbol("=")) {
            if (!advance() || !values(parameter.values))
                return false;
            if (!checkValues(parameter.type, count, parameter.values))
                return false;
        } else if (count > 0) {
            // Without an initial value a numeric parameter gets zeros, three of them for a float3,
            // so its list has the declared length either way.
            parameter.values.assign(static_cast<std::size_t>(count), boost::any(0.0f));
        } else {
            parameter.values.assign(1, boost::any(std::string()));
        }
        if (!expect(";"))
            return false;
        // Names stay unique within an effect, which lookups by name rely on.
        for (const auto& existing : out.parameters)
            if (existing.name == parameter.name) {
                message = "parameter '" + parameter.name + "' declared twice";
                return false;
            }
        if (out.parameters.size() >= maxParameters) {
            message = "too many parameters";
            return false;
        }
        out.parameters.push_back(std::move(parameter));
        return true;
    }

    // Checks a list that has already been read against the type's count and kind. A float4 given
    // {1, 0, 0} has 3 values and fails with "a float4 takes 4 values".
    bool checkValues(const std::string& type, int count, const std::vector<boost::any>& list)
    {
        if (count == 0) {
            if (list.size() != 1 || list[0].type() != typeid(std::string)) {
                message = "a " + type + " takes one text value";
                return false;
            }
            return true;
        }
        if (static_cast<int>(list.size()) != count) {
            message = "a " + type + " takes " + std::to_string(count) + " values";
            return false;
        }
        // Brace lists hold only numbers, so this catches a single text given to a one-value type,
        // as in float x = "1".
        for (const auto& value : list)
            if (value.type() != typeid(float)) {
                message = "a " + type + " takes numbers";
                return false;
            }
        return true;
    }

    // A number, a text, true/false, or { number, ... }.
    bool values(std::vector<boost::any>& list)
    {
        if (isSymbol("{")) {
            if (!advance())
                return false;
            // "{}" passes here with no values and is refused by checkValues(), since every type
            // takes at least one.
            while (!isSymbol("}")) {
                if (current.kind != Token::Number) {
                    message = "expected a number";
                    return false;
                }
                if (list.size() >= maxValues) {
                    message = "too many values";
                    return false;
                }
                list.push_back(current.number);
                if (!advance())
                    return false;
                // After a comma the loop tests for '}' again, so a trailing comma as in {1, 0, 0,}
                // is accepted.
                if (isSymbol(",")) {
                    if (!advance())
                        return false;
                } else if (!isSymbol("}")) {
                    message = "expected ',' or '}'";
                    return false;
                }
            }
            return advance();
        }
        return single(list);
    }

    bool single(std::vector<boost::any>& list)
    {
        if (current.kind == Token::Number) {
            list.push_back(current.number);
        } else if (current.kind == Token::String) {
            list.push_back(current.text);
        } else if (current.kind == Token::Identifier && (current.text == "true" || current.text == "false")) {
            // Truth values become 1.0f or 0.0f, so a parsed value is either a float or a
            // std::string, the two types checkValues() tests for.
            list.push_back(current.text == "true" ? 1.0f : 0.0f);
        } else {
            message = "expected a value";
            return false;
        }
        return advance();
    }

    // < type Name = value; ... >
    bool annotationBlock(std::vector<boost::shared_ptr<FXAnnotation>>& annotations)
    {
        // The '<' is consumed here, so a caller may look at it but must not advance past it.
        if (!expect("<"))
            return false;
        while (!isSymbol(">")) {
            // The end of the text fails this test too, so an unclosed block stops with an error
            // instead of looping.
            if (current.kind != Token::Identifier || !isType(current.text)) {
                message = "expected an annotation type";
                return false;
            }
            const std::string type = current.text;
            if (!advance())
                return false;
            if (current.kind != Token::Identifier) {
                message = "expected an annotation name";
                return false;
            }
            const std::string name = current.text;
            if (!advance() || !expect("="))
                return false;
            std::vector<boost::any> list;
            if (!values(list))
                return false;
            const int count = valueCount(type);
            if (!checkValues(type, count, list))
                return false;
            if (!expect(";"))
                return false;
            // Tested before the insertion: the 64th annotation is taken and the 65th refused.
            if (annotations.size() >= maxAnnotations) {
                message = "too many annotations";
                return false;
            }
            annotations.push_back(boost::shared_ptr<FXAnnotation>(new FXAnnotation(name, type, std::move(list))));
        }
        return advance();
    }

    Lexer lexer;
    Token current;
    std::string message;
};

} // namespace

bool FXParser::parse(const std::string& text, FXEffectDescription& out, std::string& error)
{
    // Parsed into a local, so a failure halfway leaves the caller an empty description rather than
    // the statements read so far.
    FXEffectDescription parsed;
    Parser parser(text);
    if (!parser.run(parsed, error)) {
        out = FXEffectDescription();
        return false;
    }
    out = std::move(parsed);
    error.clear();
    return true;
}

bool FXParser::isEmpty(const std::string& text)
{
    // Only a text without a byte, or with just the mark, counts as empty. Blanks or comments alone
    // do not, though parse() accepts them.
    return text.empty() || text == utf8ByteOrderMark;
}

bool FXParser::readFile(const std::string& path, std::string& text, std::string& error)
{
    return core::io::readRegularFile(path, maxFileSize, text, error);
}

const std::string& FXParser::defaultEffectCode()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The text is written in the grammar parsed above, and a change to that grammar has to
    // keep it acceptable. Lit is declared before Unlit and so comes first in the parsed
    // techniques.
    static const std::string code = R"(// The engine's default surface: a lit colour with a highlight and an
// optional texture.
float4 diffuseColor : DIFFUSE <
    string UIWidget = "Color";
    string UIName = "Diffuse colour";
> = {0.8, 0.8, 0.8, 1.0};

float4 specularColor : SPECULAR <
    string UIWidget = "Color";
    string UIName = "Specular colour";
> = {0.3, 0.3, 0.3, 1.0};

float shininess : SPECULARPOWER <
    string UIWidget = "Slider";
    string UIName = "Shininess";
    float UIMin = 1;
    float UIMax = 128;
    float UIStep = 1;
> = 32;

float4 ambientColor : AMBIENT <
    string UIWidget = "Color";
    string UIName = "Ambient colour";
> = {0.15, 0.15, 0.15, 1.0};

texture diffuseTexture : DIFFUSEMAP <
    string UIName = "Diffuse texture";
> = "";

technique Lit {
    pass p0 { }
}

technique Unlit {
    pass p0 { }
}
)";
    return code;
}

} // namespace fx
} // namespace engine
} // namespace velmaris
