#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/NativeView.h"

namespace kiln {

class NativeWebView;

// What the platform asks of and tells a web view's delegate.
class NativeWebViewDelegate {
public:
    // Navigation types, with the platform's values.
    enum NavigationType { LINK_CLICKED = 0, FORM_SUBMITTED = 1, BACK_FORWARD = 2, RELOAD = 3,
                          FORM_RESUBMITTED = 4, OTHER = 5 };

    virtual ~NativeWebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(NativeWebView* view, const std::string& url, int navigationType) {
        return true;
    }
    virtual void webViewDidFinishLoad(NativeWebView* view) {}
    // failingURL is null when the error carries none.
    virtual void webViewDidFailLoad(NativeWebView* view, const std::string* failingURL) {}
};

// A native web view. The stand-in renders nothing: it keeps the page it
// shows and its history, asks its delegate before each navigation, and gives
// tests hooks for what a page or the network does (a link followed, a load
// finishing or failing).
class NativeWebView : public NativeView {
public:
    // Null while the layer refuses views.
    static std::unique_ptr<NativeWebView> create(const Rect& frame);

    NativeWebViewDelegate* getDelegate() const { return _delegate; }
    void setDelegate(NativeWebViewDelegate* delegate) { _delegate = delegate; }

    // The URL of the page shown (its request), empty before any load.
    const std::string& getRequestURL() const { return _url; }
    const std::string& getLoadedHTML() const { return _html; }
    bool isLoading() const { return _loading; }
    bool scalesPageToFit() const { return _scalesPageToFit; }
    void setScalesPageToFit(bool scales) { _scalesPageToFit = scales; }
    const std::vector<std::string>& getEvaluatedScripts() const { return _scripts; }

    // Asks the delegate (navigation type OTHER); answers whether the load began.
    bool loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void stopLoading() { _loading = false; }
    void reload();
    bool canGoBack() const { return _position > 0; }
    bool canGoForward() const { return _position + 1 < _history.size(); }
    void goBack();
    void goForward();
    void evaluateJavaScript(const std::string& script) { _scripts.push_back(script); }

    // --- what a page or the network does ---
    // A page script or a user follows a link: the delegate decides.
    bool followLink(const std::string& url);
    void finishLoad();
    void failLoad(const std::string* failingURL);

private:
    explicit NativeWebView(const Rect& frame) { setFrame(frame); }
    bool navigate(const std::string& url, int type, bool record);

    NativeWebViewDelegate* _delegate = nullptr;
    std::string _url;
    std::string _html;
    bool _loading = false;
    bool _scalesPageToFit = false;
    std::vector<std::string> _history;
    size_t _position = 0;
    std::vector<std::string> _scripts;
};

} // namespace kiln
