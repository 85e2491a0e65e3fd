#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/NativeWebView.h"

namespace kiln::experimental::ui {

// Owns one native web view over the GL view and relays its loading events
// and the page-script-to-native call scheme to callbacks.
//
// Only pages from the app's own resources (file URLs below a search path) or
// from an origin on the allow-list may call native code through the scheme,
// and file URLs outside the resources are never loaded.
class UIWebViewWrapper : public NativeWebViewDelegate {
public:
    static std::unique_ptr<UIWebViewWrapper> webViewWrapper();
    ~UIWebViewWrapper() override;

    void setupWebView();
    void setVisible(bool visible);
    void setFrameWithX(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
    const std::string& getJavascriptInterfaceScheme() const { return _jsScheme; }
    // Origins ("https://example.com", "https://host:8080") whose pages may
    // call native code through the scheme, besides the app's resources.
    void setJavascriptCallbackAllowList(const std::vector<std::string>& origins) { _allowList = origins; }
    const std::vector<std::string>& getJavascriptCallbackAllowList() const { return _allowList; }

    // Both answer whether loading began (a refused file URL is logged).
    bool loadUrl(const std::string& urlString);
    bool loadFile(const std::string& filePath);
    void loadHTMLString(const std::string& string, const std::string& baseURL);
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);

    std::function<bool(const std::string& url)> shouldStartLoading;
    std::function<void(const std::string& url)> didFinishLoading;
    std::function<void(const std::string& url)> didFailLoading;
    std::function<void(const std::string& url)> onJsCallback;

    NativeWebView* getWebView() const { return _uiWebView.get(); }

    bool webViewShouldStartLoad(NativeWebView* view, const std::string& url, int navigationType) override;
    void webViewDidFinishLoad(NativeWebView* view) override;
    void webViewDidFailLoad(NativeWebView* view, const std::string* failingURL) override;

    // Whether a file URL or path lies inside the app's resources.
    static bool isInResources(const std::string& fileUrlOrPath);

private:
    UIWebViewWrapper() = default;
    bool pageMayCallNative() const;

    std::unique_ptr<NativeWebView> _uiWebView;
    std::string _jsScheme;
    std::vector<std::string> _allowList;
};

} // namespace kiln::experimental::ui
