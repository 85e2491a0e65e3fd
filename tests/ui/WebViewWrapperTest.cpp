/*
 * Tests the web view wrapper: the four navigation callbacks it reports, which pages may call
 * native code through the custom scheme, which file URLs it agrees to load, and how frame,
 * history, script and visibility calls reach the native view. The fixture puts a temporary folder
 * holding page.html on the resource search paths. It wires every callback to append a tagged line
 * to log, and shouldStartLoading answers whatever allow holds. Tests then drive the native view
 * directly with finishLoad, followLink and failLoad and compare log against the expected lines.
 */
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "platform/FileUtils.h"
#include "ui/UIWebViewWrapper.h"

namespace kiln::test {
namespace {

using experimental::ui::UIWebViewWrapper;

class WebViewWrapperTest : public UiFixture {
protected:
    // searchPaths is declared before folder, so the old search paths are copied before the
    // temporary folder exists; the destructor puts them back.
    WebViewWrapperTest() : searchPaths(FileUtils::getInstance()->getSearchPaths()) {
        FileUtils::getInstance()->addSearchPath(folder.path(), true);
        writeText(folder.file("page.html"), "<html></html>");
        web = UIWebViewWrapper::webViewWrapper();
        web->setJavascriptInterfaceScheme("kiln");
        web->onJsCallback = [this](const std::string& url) { log.push_back("js " + url); };
        // Returning allow lets a test refuse navigation: with allow false, followLink returns
        // false and the request URL stays where it was.
        web->shouldStartLoading = [this](const std::string& url) {
            log.push_back("should " + url);
            return allow;
        };
        web->didFinishLoading = [this](const std::string& url) { log.push_back("finished " + url); };
        web->didFailLoading = [this](const std::string& url) { log.push_back("failed " + url); };
    }
    ~WebViewWrapperTest() override {
        // The wrapper is destroyed before the search paths are restored, while the folder it
        // loaded from still exists.
        web.reset();
        FileUtils::getInstance()->setSearchPaths(searchPaths);
    }
    std::vector<std::string> searchPaths;
    TempFolder folder;
    std::unique_ptr<UIWebViewWrapper> web;
    std::vector<std::string> log;
    bool allow = true;
};

TEST_F(WebViewWrapperTest, SchemeCallsFromResourcePagesReachTheCallback) {
    ASSERT_TRUE(web->loadFile("page.html"));
    NativeWebView* view = web->getWebView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->hasSuperview());
    view->finishLoad();
    // A page loaded by name is reported as a file URL of its absolute path, so the expected lines
    // are built from folder.file rather than from the bare name.
    std::string page = "file://" + folder.file("page.html");
    EXPECT_EQ(log, (std::vector<std::string>{"should " + page, "finished " + page}));

    log.clear();
    // A page loaded from the resources may use the scheme: the link goes only to onJsCallback and
    // never to shouldStartLoading.
    EXPECT_FALSE(view->followLink("kiln://buy?item=3"));  // the page does not navigate
    EXPECT_TRUE(view->followLink("https://example.invalid/next"));
    EXPECT_EQ(log, (std::vector<std::string>{"js kiln://buy?item=3", "should https://example.invalid/next"}));
    EXPECT_EQ(view->getRequestURL(), "https://example.invalid/next");

    allow = false;
    EXPECT_FALSE(view->followLink("https://example.invalid/other"));
    EXPECT_EQ(view->getRequestURL(), "https://example.invalid/next");
}

TEST_F(WebViewWrapperTest, RemotePagesCallNativeOnlyFromTheAllowList) {
    ASSERT_TRUE(web->loadUrl("https://games.example.invalid/lobby"));
    NativeWebView* view = web->getWebView();
    log.clear();
    // Before any allow list is set, a remote page's scheme link is dropped without reaching either
    // callback.
    EXPECT_FALSE(view->followLink("kiln://steal"));
    EXPECT_TRUE(log.empty());

    // The entry is written in capitals yet matches the lowercase host of the loaded page.
    web->setJavascriptCallbackAllowList({"https://GAMES.example.invalid"});
    EXPECT_FALSE(view->followLink("kiln://buy"));
    EXPECT_EQ(log, std::vector<std::string>{"js kiln://buy"});

    // Same host on another scheme or port is another origin.
    log.clear();
    ASSERT_TRUE(web->loadUrl("http://games.example.invalid:8080/x"));
    view->followLink("kiln://buy");
    ASSERT_TRUE(web->loadUrl("https://user@games.example.invalid.evil.invalid/"));
    view->followLink("kiln://buy");
    // Only the "should" lines appear, so neither scheme link reached onJsCallback: the first page
    // differs in scheme and port, and the second carries user info and a host that only begins
    // with the allowed name.
    EXPECT_EQ(log, (std::vector<std::string>{"should http://games.example.invalid:8080/x",
                                             "should https://user@games.example.invalid.evil.invalid/"}));

    // An HTML string without a base URL is no resource page either.
    web->loadHTMLString("<a href='kiln://x'>", "");
    // Cleared after loading, so only what the link produces is checked.
    log.clear();
    view->followLink("kiln://x");
    EXPECT_TRUE(log.empty());
}

TEST_F(WebViewWrapperTest, FileUrlsOutsideTheResourcesAreRefused) {
    // Each URL leaves the resource folder by another route: an absolute path, parent segments,
    // percent-encoded dots, another host, or an uppercase scheme.
    const std::string outside[] = {
        "file:///etc/passwd",
        "file://" + folder.path() + "/../../etc/passwd",
        "file://" + folder.path() + "/%2E%2E/%2E%2E/etc/passwd",
        "file://otherhost" + folder.file("page.html"),
        "FILE:///etc/hosts",
    };
    for (const std::string& url : outside) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(web->loadUrl(url));
    }
    EXPECT_FALSE(web->loadFile("/etc/passwd"));
    EXPECT_FALSE(web->loadFile(folder.path() + "/../x.html"));
    // Refused loads leave the wrapper without a native view.
    EXPECT_EQ(web->getWebView(), nullptr);  // nothing was even created

    ASSERT_TRUE(web->loadUrl("file://" + folder.file("page.html")));
    log.clear();
    // From a resource page, a file link outside the folder is refused before shouldStartLoading
    // sees it, while a link back to the resource page is followed.
    EXPECT_FALSE(web->getWebView()->followLink("file:///etc/passwd"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(web->getWebView()->followLink("file://" + folder.file("page.html")));
}

TEST_F(WebViewWrapperTest, FramesFailuresAndForwarding) {
    // Setting the frame is enough to create the native view.
    web->setFrameWithX(10, 20, 300, 200);
    NativeWebView* view = web->getWebView();
    ASSERT_NE(view, nullptr);
    int changes = view->getFrameChanges();
    // Setting the same frame again leaves the change counter as it was.
    web->setFrameWithX(10, 20, 300, 200);
    EXPECT_EQ(view->getFrameChanges(), changes);
    EXPECT_EQ(view->getFrame(), Rect(10, 20, 300, 200));

    web->loadUrl("https://example.invalid/a");
    web->loadUrl("https://example.invalid/b");
    EXPECT_TRUE(web->canGoBack());
    web->goBack();
    EXPECT_EQ(view->getRequestURL(), "https://example.invalid/a");
    EXPECT_TRUE(web->canGoForward());
    web->evaluateJS("start()");
    EXPECT_EQ(view->getEvaluatedScripts(), std::vector<std::string>{"start()"});
    web->setVisible(false);
    EXPECT_TRUE(view->isHidden());

    log.clear();
    view->failLoad(nullptr);  // no failing URL: no callback
    std::string failing = "https://example.invalid/missing";
    view->failLoad(&failing);
    EXPECT_EQ(log, std::vector<std::string>{"failed https://example.invalid/missing"});
}

} // namespace
} // namespace kiln::test
