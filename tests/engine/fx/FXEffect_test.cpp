/*
 * Follows an effect from its source text to the values a material shows. FXParser turns text into
 * a description, or into an error that begins with the line number; FXManager loads effects from
 * files, puts materials on top of them and carries values over a reload. Outcomes that are not
 * returned are read from recorders for log lines and events. Files that a test needs are written
 * to fresh folders under /tmp and removed again, while the shipped examples are read where they
 * are.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "engine/fx/FXManager.h"
#include "engine/fx/detail/FXParser.h"
#include "scene/material/Effect.h"
#include "scene/material/Material.h"
#include "support/EventRecorder.h"

using namespace velmaris::engine::fx;
using velmaris::core::event::EventManager;
using velmaris::testing::EventRecorder;
using velmaris::testing::LogRecorder;

namespace {

// boost::any_cast by value wants the exact type: a stored int or double throws, as does an index
// past the end through at(). A wrong type therefore fails the test instead of being converted.
float floatAt(const std::vector<boost::any>& values, std::size_t i)
{
    return boost::any_cast<float>(values.at(i));
}

// Works only for a stored std::string; a const char* in the any would throw.
std::string text(const boost::any& value)
{
    return boost::any_cast<std::string>(value);
}

// A file in a fresh temporary folder, removed with the object.
struct TempFile {
    std::string folder;
    std::string path;
    explicit TempFile(const std::string& name, const std::string& content = std::string())
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array and
        // not a string literal.
        char pattern[] = "/tmp/velmaris-fx-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/" + name;
        std::ofstream(path) << content;
    }
    // The file goes first, because rmdir removes only an empty folder. Anything else a test puts
    // into the folder has to be removed by that test.
    ~TempFile()
    {
        std::remove(path.c_str());
        ::rmdir(folder.c_str());
    }
};

TEST(FXParser, ReadsDeclarationsWithTypesSemanticsAnnotationsAndValues)
{
    const std::string source = R"(
        // comment
        effect < string ScriptClass = "Scene"; >;
        float4 diffuseColor : DIFFUSE < string UIWidget = "Color"; string UIName = "Colour"; > = {1, 0.5, 0, 1};
        float shininess < string UIWidget = "Slider"; float UIMin = -1; float UIMax = 1.5f; float UIStep = 0.01; > = 0.25;
        /* block
           comment */
        texture diffuseTexture : DIFFUSEMAP = "images/brick, red.png";
        float3 plain;
        technique First { pass p0 { VertexProgram = compile vp40 main(); } }
        technique Second { }
    )";
    FXEffectDescription d;
    std::string error;
    ASSERT_TRUE(FXParser::parse(source, d, error)) << error;
    EXPECT_EQ(d.scriptClass, "Scene");
    // Techniques keep the order of the source, and the pass inside First adds no entry of its own.
    ASSERT_EQ(d.techniques, (std::vector<std::string>{"First", "Second"}));
    // The four are diffuseColor, shininess, diffuseTexture and plain. The effect block is not
    // counted; its ScriptClass lands in scriptClass.
    ASSERT_EQ(d.parameters.size(), 4u);

    const FXParameterDeclaration& colour = d.parameters[0];
    EXPECT_EQ(colour.name, "diffuseColor");
    EXPECT_EQ(colour.type, "float4");
    EXPECT_EQ(colour.semantic, "DIFFUSE");
    ASSERT_EQ(colour.values.size(), 4u);
    EXPECT_FLOAT_EQ(floatAt(colour.values, 1), 0.5f);
    ASSERT_EQ(colour.annotations.size(), 2u);
    EXPECT_EQ(colour.annotations[0]->getName(), "UIWidget");
    EXPECT_EQ(text(colour.annotations[0]->getFirstValue()), "Color");

    const FXParameterDeclaration& slider = d.parameters[1];
    EXPECT_TRUE(slider.semantic.empty());
    EXPECT_FLOAT_EQ(floatAt(slider.values, 0), 0.25f);
    // Annotations keep their order too: UIWidget is at 0, so UIMin is at 1 and UIMax at 2. UIMax
    // is written as 1.5f, so the suffix has to be accepted.
    EXPECT_FLOAT_EQ(boost::any_cast<float>(slider.annotations[1]->getFirstValue()), -1.0f);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(slider.annotations[2]->getFirstValue()), 1.5f);

    EXPECT_EQ(d.parameters[2].type, "texture");
    // A comma inside quotes belongs to the text and does not split it into two values.
    EXPECT_EQ(text(d.parameters[2].values.at(0)), "images/brick, red.png");
    // Without an initial value: zeros of the type's size.
    ASSERT_EQ(d.parameters[3].values.size(), 3u);
    EXPECT_FLOAT_EQ(floatAt(d.parameters[3].values, 2), 0.0f);
}

TEST(FXParser, RefusesMalformedInputWithTheLineOfTheFault)
{
    struct Case {
        const char* source;
        const char* reason;
    };
    // Each reason is only a part of the expected message. Some rows are close to valid input: {1,
    // 2, 3} is one value short for a float4, "1, 2,, 3" has an empty place in the list, and
    // 1e99999 is too large for a float and has to be refused rather than become infinity. In the
    // line break row the escape puts a real newline inside the quoted text.
    const Case cases[] = {
        {"float4 c = {1, 2, 3};", "takes 4 values"},
        {"float x = \"text\";", "takes numbers"},
        {"texture t = 1;", "takes one text value"},
        {"matrix m;", "unknown type"},
        {"float;", "expected a parameter name"},
        {"float x = 1", "expected ';'"},
        {"float x < string UIName = \"a\"; = 1;", "expected an annotation type"},
        {"float x < string UIName \"a\"; > = 1;", "expected '='"},
        {"string s = \"open", "unterminated string"},
        {"string s = \"line\nbreak\";", "line break"},
        {"technique T { pass p {", "unterminated technique"},
        {"float x;\nfloat x;", "declared twice"},
        {"float x = 1e99999;", "malformed number"},
        {"float x = {1, 2,, 3};", "expected a number"},
        {"\x01", "unexpected character"},
    };
    for (const Case& c : cases) {
        FXEffectDescription d;
        // A failed parse has to empty the description, so an entry is put in beforehand that must
        // be gone afterwards.
        d.techniques.push_back("stale");
        std::string error;
        EXPECT_FALSE(FXParser::parse(c.source, d, error)) << c.source;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.source << " gave: " << error;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for the prefix.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        EXPECT_TRUE(d.parameters.empty() && d.techniques.empty()) << c.source;
    }
    FXEffectDescription d;
    std::string error;
    EXPECT_FALSE(FXParser::parse("float a;\n\nfloat b = ;", d, error));
    EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
}

TEST(FXParser, ReadsOnlyRegularFilesOfBoundedSize)
{
    std::string content, error;
    TempFile file("ok.cgfx", "float x = 1;");
    EXPECT_TRUE(FXParser::readFile(file.path, content, error)) << error;
    EXPECT_EQ(content, "float x = 1;");

    EXPECT_FALSE(FXParser::readFile(file.folder + "/missing.cgfx", content, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // A folder exists, so it must get a different message from the missing name above.
    EXPECT_FALSE(FXParser::readFile(file.folder, content, error));
    EXPECT_EQ(error, "not a regular file");
    // A FIFO with no writer: opening it must not wait.
    const std::string fifo = file.folder + "/fifo";
    // The FIFO lies in the folder of the TempFile and is unlinked again below; otherwise the rmdir
    // in the destructor would find the folder not empty.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(FXParser::readFile(fifo, content, error));
    EXPECT_EQ(error, "not a regular file");
    ::unlink(fifo.c_str());

    // One byte over the limit, the smallest size that has to be refused.
    TempFile big("big.cgfx", std::string(FXParser::maxFileSize + 1, ' '));
    EXPECT_FALSE(FXParser::readFile(big.path, content, error));
    EXPECT_NE(error.find("larger than"), std::string::npos);
    // A refusal hands back no partial text.
    EXPECT_TRUE(content.empty());
}

TEST(FXManager, AMissingOrMalformedFileGivesAnEffectWithoutParametersAndALogLine)
{
    LogRecorder log("Engine.log");
    FXManager manager;
    TempFile bad("bad.cgfx", "float4 c = {1};");
    struct Case {
        std::string file;
        std::string logged;
    };
    // One file that cannot be found and one that is found but does not parse: {1} gives a float4
    // one value instead of four.
    const Case cases[] = {{"/nonexistent/none.cgfx", "not found"}, {bad.path, "takes 4 values"}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "fx" + std::to_string(n++);
        // Drops the lines of the previous case, so a match below can come only from this effect.
        log.clear();
        // The manager returns an effect object even when the file is of no use. Callers have to
        // ask isValid(), and a material can still be built on it, with no parameters and a null
        // result for lookups by name.
        auto effect = manager.addEffect(boost::make_shared<velmaris::scene::Effect>(id, c.file, ""));
        ASSERT_TRUE(effect);
        EXPECT_FALSE(effect->isValid());
        EXPECT_TRUE(effect->getParameterDeclarations().empty());
        EXPECT_EQ(effect->getTechniqueCount(), 0u);
        // The effect's id and the reason have to stand in the same line, so that a reader of the
        // log can tell which effect failed.
        bool found = false;
        for (const std::string& line : log.messages())
            found = found || (line.find(id) != std::string::npos && line.find(c.logged) != std::string::npos);
        EXPECT_TRUE(found) << c.file;
        auto material = manager.addMaterial(boost::make_shared<velmaris::scene::Material>("m" + id, id));
        ASSERT_TRUE(material);
        EXPECT_EQ(material->getParameterCount(), 0u);
        EXPECT_FALSE(material->getParameterByName("diffuseColor"));
    }
}

TEST(FXManager, TheDefaultEffectWorksWithoutItsFileAndMaterialsTakeTheSceneValues)
{
    FXManager manager;
    auto effect = manager.addEffect(boost::make_shared<velmaris::scene::Effect>("defaultEffect", "default.cgfx", ""));
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->isValid());
    // Adding an effect under this id gives the manager's own default effect, not a second object
    // beside it.
    EXPECT_EQ(effect, manager.getDefaultEffect());
    EXPECT_GE(effect->getTechniqueCount(), 1u);

    auto sceneMaterial = boost::make_shared<velmaris::scene::Material>("red", "defaultEffect");
    // The scene gives the value as text, and "1 0 0 1" has to arrive as four floats. The scene
    // parameter names no semantic, so the DIFFUSE checked below comes from the declaration in the
    // effect.
    sceneMaterial->addMaterialParameter(
        boost::make_shared<velmaris::scene::MaterialParameter>("diffuseColor", "float4", "1 0 0 1"));
    auto material = manager.addMaterial(sceneMaterial);
    ASSERT_TRUE(material);
    EXPECT_EQ(manager.getFXMaterial("red"), material);
    EXPECT_FALSE(manager.getFXMaterial("unknown"));
    auto colour = material->getParameterByName("diffuseColor");
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->getParameterSemantic(), "DIFFUSE");
    const auto values = colour->getParameterValues();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(floatAt(values, 0), 1.0f);
    EXPECT_FLOAT_EQ(floatAt(values, 1), 0.0f);
    // The scene material never mentions diffuseTexture; a material also has the parameters that
    // only its effect declares.
    EXPECT_EQ(material->getParameterByName("diffuseTexture")->getParameterType(), "texture");
    // A material of an effect the manager does not hold is shaded by the default effect.
    auto orphan = manager.addMaterial(boost::make_shared<velmaris::scene::Material>("orphan", "nowhere"));
    EXPECT_EQ(orphan->getFXEffect(), manager.getDefaultEffect());
}

TEST(FXManager, ReloadReadsTheFileAgainKeepsFittingValuesAndRaisesEffectReloaded)
{
    auto events = boost::make_shared<EventManager>(false);
    EventRecorder recorder(events, {"EffectReloaded"});
    FXManager manager;
    manager.setEventManager(events);
    TempFile file("surface.cgfx", "float shine = 1;\nfloat4 colour = {0, 0, 0, 1};\ntechnique A {}");
    auto effect = manager.addEffect(boost::make_shared<velmaris::scene::Effect>("surface", file.path, ""));
    auto material = manager.addMaterial(boost::make_shared<velmaris::scene::Material>("mat", "surface"));
    ASSERT_EQ(material->getParameterCount(), 2u);
    // 7 is neither the 1 of the first file nor the 2 of the second, so the value after the reload
    // shows where it came from.
    material->getParameterByName("shine")->setParameterValue(std::vector<boost::any>{boost::any(7.0f)});

    // Each parameter covers one case of the reload: shine keeps its type and so its 7, colour goes
    // from float4 to float3 and takes the three values of the file, and extra is new and starts
    // with 3.
    std::ofstream(file.path) << "float shine = 2;\nfloat3 colour = {1, 1, 1};\nfloat extra = 3;\ntechnique A {}\ntechnique B {}";
    ASSERT_TRUE(manager.reloadEffect(effect));
    EXPECT_EQ(effect->getTechniqueCount(), 2u);
    // The material was made before the reload and is not fetched again, so the reload has to
    // update existing materials in place.
    ASSERT_EQ(material->getParameterCount(), 3u);
    EXPECT_FLOAT_EQ(floatAt(material->getParameterByName("shine")->getParameterValues(), 0), 7.0f);
    // The type changed: the file's value.
    EXPECT_EQ(material->getParameterByName("colour")->getParameterValues().size(), 3u);
    EXPECT_FLOAT_EQ(floatAt(material->getParameterByName("extra")->getParameterValues(), 0), 3.0f);
    ASSERT_EQ(recorder.get().size(), 1u);
    // The event carries the id of the effect.
    EXPECT_EQ(recorder.get()[0].second, "surface");

    // An effect the manager does not hold is refused and raises nothing.
    auto stranger = boost::make_shared<FXEffect>("stranger", file.path);
    EXPECT_FALSE(manager.reloadEffect(stranger));
    EXPECT_FALSE(manager.reloadEffect(boost::shared_ptr<FXEffect>()));
    EXPECT_EQ(recorder.get().size(), 1u);
}

TEST(FXMaterialParameter, TakesFloatsAndTextAndRefusesOtherValues)
{
    FXMaterialParameter number("n", "float4", "", {}, {boost::any(0.0f)});
    // Spaces and commas both separate numbers, even mixed: this gives 1, 0.5, 0 and 1.
    EXPECT_TRUE(number.setParameterValue("1 0.5, 0 1"));
    ASSERT_EQ(number.getParameterValues().size(), 4u);
    EXPECT_FLOAT_EQ(floatAt(number.getParameterValues(), 1), 0.5f);
    // Taken after the accepted change. The refused ones that follow, a word among numbers, an
    // empty text and an any holding a char, must change neither the revision nor the four values.
    const unsigned long revision = number.getRevision();
    EXPECT_FALSE(number.setParameterValue("1 x 0"));
    EXPECT_FALSE(number.setParameterValue(""));
    EXPECT_FALSE(number.setParameterValue(std::vector<boost::any>{boost::any('c')}));
    EXPECT_EQ(number.getRevision(), revision);
    EXPECT_EQ(number.getParameterValues().size(), 4u);

    FXMaterialParameter texture("t", "texture", "", {}, {boost::any(std::string())});
    // For a texture the text is one value and is not split, so the comma and the space stay in the
    // file name.
    EXPECT_TRUE(texture.setParameterValue("a, b.png"));
    EXPECT_EQ(text(texture.getParameterValues().at(0)), "a, b.png");
    EXPECT_FALSE(texture.getAnnotationByName("UIName"));
}

TEST(ExampleEffects, EveryShippedEffectParses)
{
    // The files are listed by name, so a new example is checked only once it is added here.
    const char* files[] = {"default.cgfx", "plastic.cgfx", "grayscale.cgfx", "tint.cgfx", "vignette.cgfx"};
    for (const char* name : files) {
        std::string content, error;
        ASSERT_TRUE(FXParser::readFile(std::string(VELMARIS_EXAMPLES_DATA) + "/" + name, content, error)) << name;
        FXEffectDescription d;
        EXPECT_TRUE(FXParser::parse(content, d, error)) << name << ": " << error;
        EXPECT_FALSE(d.parameters.empty()) << name;
        EXPECT_FALSE(d.techniques.empty()) << name;
    }
    std::string content, error;
    ASSERT_TRUE(FXParser::readFile(std::string(VELMARIS_EXAMPLES_DATA) + "/default.cgfx", content, error));
    // The built-in code has to equal the shipped file byte for byte, so a change to one has to be
    // made in the other as well.
    EXPECT_EQ(content, FXParser::defaultEffectCode());
}

} // namespace

namespace {

// What a file's odd bytes become: a byte-order mark is skipped, bytes that
// are not printable stand escaped in the error, so a log line cannot carry
// terminal control sequences.
TEST(FXParser, SkipsAByteOrderMarkAndEscapesUnprintableBytesInItsErrors)
{
    struct Case {
        const char* what;
        std::string text;
        bool parsed;
        std::string error;
    };
    // The byte-order mark and the text after it are separate literals because a hex escape takes
    // as many hex digits as follow: the f of float would become part of \xBF. The NUL row gives
    // its length, since a string built from a plain literal would end before the NUL and be empty.
    // The last row is printable and therefore gets a different message, without an escape.
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" "float f = 1;", true, ""},
        {"a lone byte-order mark", "\xEF\xBB\xBF", true, ""},
        {"a mark not at the start", "float f = 1;\xEF\xBB\xBF", false, "line 1: unexpected character '\\xef'"},
        {"an escape sequence", "float f = 1;\n\x1b[2J", false, "line 2: unexpected character '\\x1b'"},
        {"a NUL", std::string("\0", 1), false, "line 1: unexpected character '\\x00'"},
        {"a high byte", "\xff", false, "line 1: unexpected character '\\xff'"},
        {"a printable symbol", "@", false, "line 1: expected a declaration"},
    };
    for (const Case& c : cases) {
        FXEffectDescription out;
        std::string error;
        const bool parsed = FXParser::parse(c.text, out, error);
        EXPECT_EQ(parsed, c.parsed) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // The range covers printable ASCII only. Where char is signed, bytes from 0x80 up are
        // negative and fail the lower bound; where it is unsigned, they fail the upper one.
        for (char ch : error)
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << c.what;
    }
    EXPECT_TRUE(FXParser::isEmpty(""));
    // A lone mark counts as empty, while the single space below does not.
    EXPECT_TRUE(FXParser::isEmpty("\xEF\xBB\xBF"));
    EXPECT_FALSE(FXParser::isEmpty(" "));
}

// Names that are there but no regular file are refused with what they are;
// "default.cgfx" then falls back to its built-in copy, and says so. An empty
// file is accepted, with a line.
TEST(FXManager, AnEffectFileThatIsNoRegularFileOrEmptyIsLoggedWithWhatWasFound)
{
    LogRecorder log("Engine.log");
    char pattern[] = "/tmp/velmaris-fx-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    // Both of these have to be called default.cgfx, since the fallback depends on that name, so
    // each gets a folder of its own.
    const std::string fifoDefault = folder + "/fifo/default.cgfx";
    const std::string dirDefault = folder + "/dir/default.cgfx";
    const std::string fifoOther = folder + "/fifo/other.cgfx";
    const std::string empty = folder + "/empty.cgfx";
    ASSERT_EQ(::mkdir((folder + "/fifo").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder + "/dir").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(fifoDefault.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fifoOther.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dirDefault.c_str(), 0700), 0);
    // Constructing the stream already creates the file; nothing is written to it.
    std::ofstream(empty).flush();

    struct Case {
        std::string file;
        bool valid;
        std::string logged;
    };
    // The effect is valid in three rows: the two named default.cgfx, which use the built-in copy,
    // and the empty file. The other FIFO and the device have no such fallback.
    const Case cases[] = {
        {fifoDefault, true, "\"" + fifoDefault + "\" is a FIFO, not a regular file; the built-in default is used"},
        {dirDefault, true, "\"" + dirDefault + "\" is a directory, not a regular file; the built-in default is used"},
        {fifoOther, false, "refused: \"" + fifoOther + "\" is a FIFO, not a regular file"},
        {"/dev/null", false, "\"/dev/null\" is a device, not a regular file"},
        {empty, true, "\"" + empty + "\" is empty"},
    };
    FXManager manager;
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "fx" + std::to_string(n++);
        log.clear();
        // No writer ever opens the FIFOs, so this call would hang if the manager waited on one.
        const auto effect = manager.addEffect(boost::make_shared<velmaris::scene::Effect>(id, c.file, ""));
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->isValid(), c.valid) << c.file;
        bool found = false;
        for (const std::string& line : log.messages())
            found = found || (line.find(id) != std::string::npos && line.find(c.logged) != std::string::npos);
        EXPECT_TRUE(found) << c.file << " logs " << c.logged;
    }
    // fx0 is the first row, whose path is a FIFO without data, so its techniques can come only
    // from the built-in copy.
    EXPECT_GT(manager.getFXEffect("fx0")->getTechniqueCount(), 0u) << "the built-in default";
    // Contents go before the folders that hold them, because rmdir refuses a folder that is not
    // empty.
    std::remove(fifoDefault.c_str());
    std::remove(fifoOther.c_str());
    ::rmdir(dirDefault.c_str());
    std::remove(empty.c_str());
    ::rmdir((folder + "/fifo").c_str());
    ::rmdir((folder + "/dir").c_str());
    ::rmdir(folder.c_str());
}

} // namespace
