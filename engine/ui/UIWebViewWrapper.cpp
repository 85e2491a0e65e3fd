/*
 * Wraps one native web view. setupWebView creates the view lazily and attaches it to the view
 * layer; loadUrl, loadFile, setFrameWithX and evaluateJS create it on demand, while the other
 * commands need it to exist already. A file URL or path is checked by parsing its scheme, decoding
 * and normalising its path, and comparing that element by element with each absolute search path.
 * Navigation requests pass through webViewShouldStartLoad, which forwards interface-scheme calls
 * only from permitted pages.
 */
#include "ui/UIWebViewWrapper.h"

#include <cctype>
#include <filesystem>

#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kiln::experimental::ui {

namespace {

const std::string kFileScheme = "file://";

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string schemeOf(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) {
        return "";
    }
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return "";
        }
    }
    return url.substr(0, colon);
}

// scheme://host[:port], lower-cased; empty for URLs without an authority.
std::string originOf(const std::string& url) {
    size_t start = url.find("://");
    if (start == std::string::npos || schemeOf(url).empty()) {
        return "";
    }
    size_t end = url.find_first_of("/?#", start + 3);
    std::string origin = lower(url.substr(0, end));
    size_t at = origin.find('@', start + 3);
    if (at != std::string::npos) {
        origin = origin.substr(0, start + 3) + origin.substr(at + 1);  // no user information
    }
    return origin;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a complete %XX pair is decoded, so "%2" or "%G1" stays as written. Decoding here,
        // before normalisation, makes "%2E%2E" act as "..".
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The local path of a file URL ("file:///a/b", "file://localhost/a/b"); empty otherwise.
std::string pathOfFileUrl(const std::string& url) {
    if (lower(url.substr(0, kFileScheme.size())) != kFileScheme) {
        return "";
    }
    std::string rest = url.substr(kFileScheme.size());
    if (lower(rest.substr(0, 9)) == "localhost") {
        rest = rest.substr(9);
    }
    if (rest.empty() || rest[0] != '/') {
        return "";  // a file URL naming another host
    }
    return percentDecoded(rest.substr(0, rest.find_first_of("?#")));
}

bool isWithin(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto p = path.begin();
    // Compares whole path elements rather than characters: "/app/res/x.png" lies within
    // "/app/res", but "/app/resources/x" does not.
    for (auto r = root.begin(); r != root.end(); ++r) {
        if (r->empty()) {
            continue;  // the trailing separator of a folder
        }
        if (p == path.end() || *p != *r) {
            return false;
        }
        ++p;
    }
    return true;
}

} // namespace

std::unique_ptr<UIWebViewWrapper> UIWebViewWrapper::webViewWrapper() {
    return std::unique_ptr<UIWebViewWrapper>(new UIWebViewWrapper());
}

UIWebViewWrapper::~UIWebViewWrapper() {
    // The delegate is cleared before the view is detached, so the view no longer calls into this
    // wrapper.
    if (_uiWebView) {
        _uiWebView->setDelegate(nullptr);
        _uiWebView->removeFromSuperview();
        _uiWebView.reset();
    }
}

bool UIWebViewWrapper::isInResources(const std::string& fileUrlOrPath) {
    // Input with a scheme must be a file URL with a local path, and input without one is taken as
    // a path. Either way, the path must be absolute.
    std::string path = schemeOf(fileUrlOrPath).empty() ? fileUrlOrPath : pathOfFileUrl(fileUrlOrPath);
    if (path.empty() || path[0] != '/') {
        return false;
    }
    // Normalising resolves dot segments first, so "/app/res/../x" is judged as "/app/x".
    std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    for (const std::string& root : FileUtils::getInstance()->getSearchPaths()) {
        if (!root.empty() && root[0] == '/' &&
            isWithin(normal, std::filesystem::path(root).lexically_normal())) {
            return true;
        }
    }
    return false;
}

void UIWebViewWrapper::setupWebView() {
    if (!_uiWebView) {
        _uiWebView = NativeWebView::create(Rect::ZERO);
        // On failure _uiWebView stays null, so each caller checks it again afterwards.
        if (!_uiWebView) {
            kiln::log("UIWebViewWrapper: the native web view could not be created");
            return;
        }
        _uiWebView->setDelegate(this);
    }
    if (!_uiWebView->hasSuperview()) {
        NativeViewLayer::getInstance()->addSubview(_uiWebView.get());
    }
}

void UIWebViewWrapper::setVisible(bool visible) {
    if (_uiWebView) {
        _uiWebView->setHidden(!visible);
    }
}

void UIWebViewWrapper::setFrameWithX(float x, float y, float width, float height) {
    if (!_uiWebView) {
        setupWebView();
    }
    Rect frame(x, y, width, height);
    if (_uiWebView && !_uiWebView->getFrame().equals(frame)) {
        _uiWebView->setFrame(frame);
    }
}

bool UIWebViewWrapper::loadUrl(const std::string& urlString) {
    if (!pathOfFileUrl(urlString).empty() || lower(schemeOf(urlString)) == "file") {
        if (!isInResources(urlString)) {
            kiln::log("UIWebViewWrapper: refused to load a file outside the app's resources: %s",
                      urlString.c_str());
            return false;
        }
    }
    if (!_uiWebView) {
        setupWebView();
    }
    return _uiWebView && _uiWebView->loadRequest(urlString);
}

bool UIWebViewWrapper::loadFile(const std::string& filePath) {
    std::string path = filePath;
    // A relative path is resolved through FileUtils, and an empty path stays empty and is refused
    // by isInResources.
    if (!path.empty() && path[0] != '/') {
        path = FileUtils::getInstance()->fullPathForFilename(filePath);
    }
    if (!isInResources(path)) {
        kiln::log("UIWebViewWrapper: refused to load a file outside the app's resources: %s", filePath.c_str());
        return false;
    }
    if (!_uiWebView) {
        setupWebView();
    }
    return _uiWebView && _uiWebView->loadRequest(kFileScheme + path);
}

void UIWebViewWrapper::loadHTMLString(const std::string& string, const std::string& baseURL) {
    // Unlike loadUrl, this does nothing until a view exists.
    if (_uiWebView) {
        _uiWebView->loadHTMLString(string, baseURL);
    }
}

void UIWebViewWrapper::loadData(const std::string& data, const std::string& mimeType,
                                const std::string& encoding, const std::string& baseURL) {
    if (_uiWebView) {
        _uiWebView->loadData(data, mimeType, encoding, baseURL);
    }
}

void UIWebViewWrapper::stopLoading() {
    if (_uiWebView) {
        _uiWebView->stopLoading();
    }
}

void UIWebViewWrapper::reload() {
    if (_uiWebView) {
        _uiWebView->reload();
    }
}

bool UIWebViewWrapper::canGoBack() { return _uiWebView && _uiWebView->canGoBack(); }

bool UIWebViewWrapper::canGoForward() { return _uiWebView && _uiWebView->canGoForward(); }

void UIWebViewWrapper::goBack() {
    if (_uiWebView) {
        _uiWebView->goBack();
    }
}

void UIWebViewWrapper::goForward() {
    if (_uiWebView) {
        _uiWebView->goForward();
    }
}

void UIWebViewWrapper::evaluateJS(const std::string& js) {
    if (!_uiWebView) {
        setupWebView();
    }
    if (_uiWebView) {
        _uiWebView->evaluateJavaScript(js);
    }
}

void UIWebViewWrapper::setScalesPageToFit(bool scalesPageToFit) {
    if (_uiWebView) {
        _uiWebView->setScalesPageToFit(scalesPageToFit);
    }
}

bool UIWebViewWrapper::pageMayCallNative() const {
    // With no view the page is empty, which is neither in the resources nor has an origin, so the
    // answer is false.
    const std::string& page = _uiWebView ? _uiWebView->getRequestURL() : std::string();
    if (isInResources(page)) {
        return true;
    }
    std::string origin = originOf(page);
    if (origin.empty()) {
        return false;
    }
    for (const std::string& allowed : _allowList) {
        if (lower(allowed) == origin) {
            return true;
        }
    }
    return false;
}

bool UIWebViewWrapper::webViewShouldStartLoad(NativeWebView* /*view*/, const std::string& url,
                                              int /*navigationType*/) {
    // The interface scheme is compared exactly as set, while the file check below ignores case.
    // Interface calls are never loaded, whether allowed or not.
    if (!_jsScheme.empty() && schemeOf(url) == _jsScheme) {
        if (!pageMayCallNative()) {
            kiln::log("UIWebViewWrapper: a call to native code from a page not allowed to make one was dropped");
        } else if (onJsCallback) {
            onJsCallback(url);
        }
        return false;
    }
    if (lower(schemeOf(url)) == "file" && !isInResources(url)) {
        kiln::log("UIWebViewWrapper: refused to open a file outside the app's resources: %s", url.c_str());
        return false;
    }
    // The callback decides only for non-empty URLs; with no callback set, loading goes ahead.
    if (shouldStartLoading && !url.empty()) {
        return shouldStartLoading(url);
    }
    return true;
}

void UIWebViewWrapper::webViewDidFinishLoad(NativeWebView* view) {
    if (didFinishLoading) {
        didFinishLoading(view->getRequestURL());
    }
}

void UIWebViewWrapper::webViewDidFailLoad(NativeWebView* /*view*/, const std::string* failingURL) {
    if (didFailLoading && failingURL) {
        didFailLoading(*failingURL);
    }
}

} // namespace kiln::experimental::ui
