/*
 * Simulates a web view's navigation without rendering anything. Every load goes through navigate,
 * which asks the delegate first and, only if the delegate allows it, sets the new URL, clears the
 * held HTML and marks the view as loading. New loads and followed links are recorded in a history
 * vector with a cursor, while back, forward and reload replay entries without recording.
 * finishLoad and failLoad end loading and notify the delegate.
 */
#include "platform/NativeWebView.h"

namespace kiln {

std::unique_ptr<NativeWebView> NativeWebView::create(const Rect& frame) {
    if (NativeViewLayer::getInstance()->isRefusingViews()) {
        return nullptr;
    }
    return std::unique_ptr<NativeWebView>(new NativeWebView(frame));
}

// A refused navigation changes nothing. Recording drops the entries after the cursor: with [a, b,
// c] at position 1, recording d gives [a, b, d] at position 2.
bool NativeWebView::navigate(const std::string& url, int type, bool record) {
    if (_delegate && !_delegate->webViewShouldStartLoad(this, url, type)) {
        return false;
    }
    _url = url;
    _html.clear();
    _loading = true;
    if (record) {
        // The resize is skipped while the history is empty, since position 0 would otherwise leave
        // one empty entry.
        if (!_history.empty()) {
            _history.resize(_position + 1);
        }
        _history.push_back(url);
        _position = _history.size() - 1;
    }
    return true;
}

bool NativeWebView::loadRequest(const std::string& url) {
    return navigate(url, NativeWebViewDelegate::OTHER, true);
}

void NativeWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    // The HTML is stored only after navigate, which clears it, and an empty base URL becomes
    // about:blank.
    if (navigate(baseURL.empty() ? "about:blank" : baseURL, NativeWebViewDelegate::OTHER, true)) {
        _html = html;
    }
}

void NativeWebView::loadData(const std::string& data, const std::string& /*mimeType*/,
                             const std::string& /*encoding*/, const std::string& baseURL) {
    loadHTMLString(data, baseURL);
}

void NativeWebView::reload() {
    if (!_url.empty()) {
        navigate(_url, NativeWebViewDelegate::RELOAD, false);
    }
}

void NativeWebView::goBack() {
    // The cursor moves only once the delegate allows the load.
    if (canGoBack() && navigate(_history[_position - 1], NativeWebViewDelegate::BACK_FORWARD, false)) {
        --_position;
    }
}

void NativeWebView::goForward() {
    if (canGoForward() && navigate(_history[_position + 1], NativeWebViewDelegate::BACK_FORWARD, false)) {
        ++_position;
    }
}

bool NativeWebView::followLink(const std::string& url) {
    return navigate(url, NativeWebViewDelegate::LINK_CLICKED, true);
}

void NativeWebView::finishLoad() {
    _loading = false;
    if (_delegate) {
        _delegate->webViewDidFinishLoad(this);
    }
}

void NativeWebView::failLoad(const std::string* failingURL) {
    _loading = false;
    if (_delegate) {
        _delegate->webViewDidFailLoad(this, failingURL);
    }
}

} // namespace kiln
