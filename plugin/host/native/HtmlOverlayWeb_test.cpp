/*
 * Checks that HtmlOverlayWeb turns append, remove and script calls into page statements, holds
 * them in one pending string in call order, and on flush posts that whole string as a single
 * script through the browser host. The fixture attaches a recording plug-in to a window so the
 * overlay's measurements can be read, and readStatements parses a posted script back to check that
 * hostile fragments and ids arrive intact.
 */
#include "plugin/HtmlOverlayWeb.h"

#include "plugin/host/native/NativeBrowserHost.h"
#include "plugin/host/native/NativePluginWindow.h"
#include "plugin/host/native/NativeRecordingPlugin.h"
#include "plugin/testing/PageStatements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamov {
namespace {

using host::NativeBrowserHost;
using host::NativePluginWindow;
using host::NativeRecordingPlugin;
using testing::readStatements;
using testing::Statement;

// --- The overlay ---

class HtmlOverlayWebTest : public ::testing::Test {
protected:
    // The rectangle is left, top, right, bottom: 830 - 30 = 800 wide and 640 - 40 = 600 high, as
    // the measuring test expects.
    HtmlOverlayWebTest()
        : host(std::make_shared<NativeBrowserHost>()), plugin(std::make_shared<NativeRecordingPlugin>()),
          window(host::Rect{30, 40, 830, 640}), overlay(*plugin, host)
    {
        window.attach(plugin);
    }

    /// Flushes and has the page run what was posted; the scripts the page ran.
    std::vector<std::string> flushAndRun()
    {
        overlay.flush();
        // Clears earlier records first, so only the script of this flush is returned.
        host->clearRecords();
        host->pumpUntilIdle();
        return host->scripts();
    }

    std::shared_ptr<NativeBrowserHost> host;
    std::shared_ptr<NativeRecordingPlugin> plugin;
    NativePluginWindow window;
    HtmlOverlayWeb overlay;
};

TEST_F(HtmlOverlayWebTest, WritesEachStatementExactly)
{
    struct Row {
        std::function<void(HtmlOverlayWeb&)> call;
        const char* statement;
        const char* guards;
    };
    // Each row checks both the pending text and that exactly that text runs as one script after a
    // flush.
    const Row rows[] = {
        {[](HtmlOverlayWeb& o) { o.appendHtml("<img class='canvas-overlay' src='a.png'/>"); },
         "$('#canvas').append(\"<img class='canvas-overlay' src='a.png'/>\");",
         "the append statement; single quotes inside double quotes stay as they are"},
        {[](HtmlOverlayWeb& o) { o.appendHtml("<div id='sm_caption_0'>Hi</div>"); },
         "$('#canvas').append(\"<div id='sm_caption_0'>Hi<\\/div>\");",
         "a closing tag is written <\\/ so the statement cannot end a script element"},
        {[](HtmlOverlayWeb& o) { o.removeElement("annotation_42"); }, "$('#annotation_42').remove();",
         "the removal statement"},
        {[](HtmlOverlayWeb& o) { o.runScript("$('.caption').remove();"); }, "$('.caption').remove();",
         "a statement passes unchanged"},
        {[](HtmlOverlayWeb& o) { o.appendHtml(""); }, "$('#canvas').append(\"\");", "an empty fragment"},
        {[](HtmlOverlayWeb& o) { o.appendHtml(nullptr); }, "$('#canvas').append(\"\");",
         "a null fragment is not dereferenced"},
        {[](HtmlOverlayWeb& o) { o.removeElement("it's"); }, "$('#it\\'s').remove();",
         "an id cannot end its single-quoted selector"},
        {[](HtmlOverlayWeb& o) { o.runScript(nullptr); }, "", "a null statement adds nothing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guards);
        row.call(overlay);
        EXPECT_EQ(overlay.pending(), row.statement);
        // The flush empties the pending text, so each row starts from nothing.
        EXPECT_EQ(flushAndRun(), std::vector<std::string>{row.statement});
    }
}

TEST_F(HtmlOverlayWebTest, BatchesAFramesStatementsInCallOrderWithNothingBetween)
{
    overlay.appendHtml("<p id='a'>x</p>");
    overlay.removeElement("a");
    overlay.runScript("$('#b').fadeTo(0, 0.5);");
    overlay.appendHtml("<p id='c'/>");
    // Nothing reaches the page before the frame ends, and the flush itself only posts.
    EXPECT_TRUE(host->scripts().empty());
    overlay.flush();
    EXPECT_TRUE(host->scripts().empty());
    EXPECT_EQ(host->pendingCalls(), 1u);
    host->pump();
    // One script, the statements joined with nothing between them.
    EXPECT_EQ(host->scripts(), std::vector<std::string>{"$('#canvas').append(\"<p id='a'>x<\\/p>\");"
                                                        "$('#a').remove();"
                                                        "$('#b').fadeTo(0, 0.5);"
                                                        "$('#canvas').append(\"<p id='c'/>\");"});
}

TEST_F(HtmlOverlayWebTest, SecondFlushPostsAnEmptyScript)
{
    overlay.appendHtml("<p/>");
    overlay.removeElement("a");
    overlay.flush();
    // The second flush has nothing queued but still posts a script.
    overlay.flush();
    host->pumpUntilIdle();
    // The statements run once; a frame that queued nothing still posts its (empty) evaluation.
    EXPECT_EQ(host->scripts(), (std::vector<std::string>{"$('#canvas').append(\"<p/>\");$('#a').remove();", ""}));
}

TEST_F(HtmlOverlayWebTest, DropsUnflushedStatementsWhenDestroyed)
{
    {
        // Destroyed without a flush: its queued statements must never reach the page.
        HtmlOverlayWeb replaced(*plugin, host);
        replaced.appendHtml("<p>old scenario</p>");
    }
    host->pumpUntilIdle();
    EXPECT_TRUE(host->scripts().empty());
}

TEST_F(HtmlOverlayWebTest, FlushAfterTheHostShutDownDoesNothing)
{
    // The posted evaluation must neither run nor keep the host alive.
    overlay.appendHtml("<p/>");
    overlay.flush();
    // Shutdown discards the posted call, so pump runs nothing.
    host->shutdown();
    EXPECT_EQ(host->pump(), 0u);
    overlay.appendHtml("<p/>");
    // A flush after shutdown posts no call at all.
    overlay.flush();
    EXPECT_TRUE(host->scripts().empty());
    EXPECT_EQ(host->pendingCalls(), 0u);
}

TEST_F(HtmlOverlayWebTest, MeasuresThePluginsCurrentWindow)
{
    EXPECT_EQ(overlay.width(), 800.0f);
    EXPECT_EQ(overlay.height(), 600.0f);
    EXPECT_EQ(overlay.left(), 30.0f);
    EXPECT_EQ(overlay.top(), 40.0f);
    window.resize(320, 200);
    EXPECT_EQ(overlay.width(), 320.0f);
    EXPECT_EQ(overlay.height(), 200.0f);
    // Without a window (after detach) there is no area; no stale pointer is read.
    window.detach();
    EXPECT_EQ(overlay.width(), 0.0f);
    EXPECT_EQ(overlay.height(), 0.0f);
    EXPECT_EQ(overlay.left(), 0.0f);
}

// Scenario content is inserted into captions and annotations unchanged. Whatever it holds, the
// page must receive exactly that text as the fragment, and no statement of the content's making.
TEST_F(HtmlOverlayWebTest, CarriesHostileFragmentsIntact)
{
    struct Row {
        std::string fragment;
        const char* guards;
    };
    // Each fragment targets one way a string literal or script element could be broken; the guards
    // text names it.
    const Row rows[] = {
        {"<b title=\"x\">say \"hi\"</b>", "double quotes would end the literal"},
        {"\");alert(document.cookie);(\"", "a quote followed by script: the classic break-out"},
        {"C:\\scenario\\new", "backslashes would start escapes (\\n here)"},
        {"ends with a backslash\\", "a trailing backslash would escape the closing quote"},
        {"line one\nline two", "a line feed ends the statement with a syntax error"},
        {"windows\r\nline", "a carriage return likewise"},
        {"para\xE2\x80\xA8sep\xE2\x80\xA9"
         "end",
         "U+2028 and U+2029 are line terminators to older engines"},
        {"</script><script>alert(1)</script>", "closing a script element the statement may sit in"},
        {"<!-- <script>", "an HTML comment opener changes how a script element is parsed"},
        {"tab\there \x01\x1F\x7F", "control characters arrive as they are"},
        {"Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80", "UTF-8 text passes unchanged"},
        {"\xE2\x80\xAA near miss, cut \xE2\x80", "other E2 80 sequences and a cut-off one are not touched"},
        {"it's <a href='x'>", "single quotes stay unescaped inside the double-quoted literal"},
        {"\\u0041 \\x41 \\\"", "text that looks like escapes arrives as that text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guards);
        overlay.appendHtml(row.fragment.c_str());
        const std::vector<std::string> scripts = flushAndRun();
        ASSERT_EQ(scripts.size(), 1u);
        const std::string& script = scripts[0];
        // Parsing the script back and comparing the argument with the fragment shows the escaping
        // round-trips.
        const std::optional<std::vector<Statement>> statements = readStatements(script);
        ASSERT_TRUE(statements.has_value()) << "not one well-formed statement: " << script;
        ASSERT_EQ(statements->size(), 1u) << script;
        EXPECT_EQ((*statements)[0].selector, "#canvas");
        EXPECT_EQ((*statements)[0].call, "append");
        EXPECT_EQ((*statements)[0].argument, row.fragment);
        // No literal </ or <!-- may remain in the script, whatever the fragment held.
        EXPECT_EQ(script.find("</"), std::string::npos) << script;
        EXPECT_EQ(script.find("<!--"), std::string::npos) << script;
    }
}

TEST_F(HtmlOverlayWebTest, EscapesWithTheShortestUsualForms)
{
    // The exact text, so that the page (and a reader of a captured script) sees familiar escapes.
    overlay.appendHtml("a\"b\\c\nd\re\tf\x01g\xE2\x80\xA8h</i><!--j");
    EXPECT_EQ(overlay.pending(), "$('#canvas').append(\"a\\\"b\\\\c\\nd\\re\\tf\\x01g\\u2028h<\\/i>\\x3C!--j\");");
}

TEST_F(HtmlOverlayWebTest, HostileIdsCannotLeaveTheirSelector)
{
    // The id carries a quote and a statement of its own; it must stay inside the selector.
    overlay.removeElement("x');alert(1);$('#y");
    overlay.appendHtml("<p/>");
    const std::optional<std::vector<Statement>> statements = readStatements(overlay.pending());
    ASSERT_TRUE(statements.has_value()) << overlay.pending();
    ASSERT_EQ(statements->size(), 2u);
    // The selector is the whole id, and the append that follows remains a separate second
    // statement.
    EXPECT_EQ((*statements)[0].selector, "#x');alert(1);$('#y");
    EXPECT_EQ((*statements)[0].call, "remove");
}

} // namespace
} // namespace tamov
