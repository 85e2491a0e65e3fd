// The layout pass of atlas labels: letter records, page batches, the quads
// stamped by the reused letter sprite, line counts and kernings.
#include <algorithm>
#include <new>
#include <vector>

#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "text/Font.h"
#include "text/Label.h"
#include "text/LabelTextFormatter.h"

namespace kiln {

// Counts the line breaks that come before the last character and stores the count in
// _currNumLines; an empty text has zero lines. For example, "a\nb" gives two lines and "\n\n" also
// gives two.
void Label::computeStringNumLines() {
    const size_t length = _currentUTF16String.size();
    if (length == 0) {
        _currNumLines = 0;
        return;
    }
    int lines = 1;
    // A final line break does not start a line.
    for (size_t i = 0; i + 1 < length; ++i) {
        if (_currentUTF16String[i] == u'\n') {
            ++lines;
        }
    }
    _currNumLines = lines;
}

// Frees the previous kerning array with delete[] before asking the font for a new one. With no
// atlas or font the member is left null and false is returned. The letter count the font writes
// out is not used.
bool Label::computeHorizontalKernings(const std::u16string& stringToRender) {
    delete[] _horizontalKernings;
    _horizontalKernings = nullptr;
    if (!_fontAtlas || !_fontAtlas->getFont()) {
        return false;
    }
    int letters = 0;
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(stringToRender, letters);
    return _horizontalKernings != nullptr;
}

// Writes slot spriteIndex of _lettersInfo, growing the vector when needed but never shrinking it,
// so slots past the current text may keep older records. Each call counts one shown letter in
// _limitShowCount, which createStringSprites resets. The returned validity tells the caller
// whether to move the pen.
bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex) {
    if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(spriteIndex) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(spriteIndex)];
    info.def = letterDef;
    info.position = point;
    info.contentSize.width = letterDef.width;
    info.contentSize.height = letterDef.height;
    ++_limitShowCount;
    return letterDef.isValid;
}

// Marks a line-break slot invalid and counts it as shown, so record indexes keep matching
// character indexes. Position and the other fields keep whatever an earlier layout left there. It
// always returns false.
bool Label::recordPlaceholderInfo(int spriteIndex) {
    if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(spriteIndex) + 1);
    }
    _lettersInfo[static_cast<size_t>(spriteIndex)].def.isValid = false;
    ++_limitShowCount;
    return false;
}

void Label::alignText() {
    if (!_fontAtlas || _currentUTF16String.empty()) {
        return;
    }
    // Quads are cleared first because updateQuads appends at each atlas's current quad count, so
    // every page's quads are numbered from zero.
    for (SpriteBatchNode* batch : _batchNodes) {
        if (TextureAtlas* atlas = batch->getTextureAtlas()) {
            atlas->removeAllQuads();
        }
    }
    // Preparing the definitions can add atlas pages, so the batch list is grown only afterwards.
    _fontAtlas->prepareLetterDefinitions(_currentUTF16String);

    const auto& pages = _fontAtlas->getTextures();
    if (pages.size() > _batchNodes.size()) {
        // Batches are made for page indexes in order, and the loop stops at the first missing
        // page, so _batchNodes[i] stays bound to page i.
        for (size_t index = _batchNodes.size(); index < pages.size(); ++index) {
            auto it = pages.find(static_cast<int64_t>(index));
            if (it == pages.end()) {
                break;
            }
            SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(it->second, 29);
            if (!batch) {
                break;
            }
            batch->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
            batch->setPosition(Vec2::ZERO);
            Node::addChild(batch, 0, Node::INVALID_TAG);
            _batchNodes.push_back(batch);
        }
    }

    LabelTextFormatter::createStringSprites(this);
    // With _maxLineWidth 200 and layoutScale 2, wrapping is tried once the laid-out width exceeds
    // 100. multilineText rewrites the text, so the letters are placed again.
    if (_maxLineWidth > 0 && _contentSize.width > static_cast<float>(_maxLineWidth) / layoutScale() &&
        LabelTextFormatter::multilineText(this)) {
        LabelTextFormatter::createStringSprites(this);
    }
    // Alignment is needed for a fixed width, or for centre and right alignment of more than one
    // line.
    if (_labelWidth > 0 || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT)) {
        LabelTextFormatter::alignText(this);
    }

    // Letter sprites handed out by getLetter follow the text.
    const int length = static_cast<int>(_currentUTF16String.size());
    // A copy is iterated because removeChild changes _children.
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        const int tag = child->getTag();
        if (tag < 0) {
            continue;
        }
        auto* letter = dynamic_cast<Sprite*>(child);
        // Children tagged past the new text, and tagged children that are not sprites, are
        // removed. The remaining letter sprites take the texture and rect of their letter's
        // current record.
        if (tag >= length || !letter) {
            SpriteBatchNode::removeChild(child, true);
            continue;
        }
        if (static_cast<size_t>(tag) >= _lettersInfo.size()) {
            continue;
        }
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(tag)];
        Texture2D* page = _fontAtlas->getTexture(info.def.pageIndex);
        if (info.def.isValid && page) {
            letter->setTexture(page);
            letter->setTextureRect(Rect(info.def.u, info.def.v, info.def.width, info.def.height), false,
                                   Size(info.def.width, info.def.height));
        }
    }

    updateQuads();
    updateColor();
}

// Stamps one quad per valid record into its page's batch using the reused sprite, then binds any
// letter sprite of the same index to that quad. Quads are appended, so letters on pages 0, 1, 0
// get atlas indexes 0, 0, 1; this relies on alignText having emptied the atlases.
void Label::updateQuads() {
    if (!_reusedLetter) {
        return;
    }
    // Letter sprites write their own quads: they follow their letter's slot.
    std::vector<Sprite*> letterSprites;
    // Tags are letter indexes; children tagged outside the shown range are ignored here.
    for (Node* child : _children) {
        const int tag = child->getTag();
        if (tag >= 0 && tag < _limitShowCount) {
            if (static_cast<size_t>(tag) >= letterSprites.size()) {
                letterSprites.resize(static_cast<size_t>(tag) + 1, nullptr);
            }
            letterSprites[static_cast<size_t>(tag)] = dynamic_cast<Sprite*>(child);
        }
    }
    for (int index = 0; index < _limitShowCount && static_cast<size_t>(index) < _lettersInfo.size(); ++index) {
        LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        if (!info.def.isValid) {
            continue;
        }
        const int page = info.def.pageIndex;
        if (page < 0 || static_cast<size_t>(page) >= _batchNodes.size()) {
            continue;
        }
        SpriteBatchNode* batch = _batchNodes[static_cast<size_t>(page)];
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (!atlas) {
            continue;
        }
        _reusedRect = Rect(info.def.u, info.def.v, info.def.width, info.def.height);
        // Point the stamp at this page's batch before touching its quad.
        _reusedLetter->setBatchNode(batch);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(info.position);
        info.atlasIndex = static_cast<int>(atlas->getTotalQuads());
        batch->insertQuadFromSprite(_reusedLetter, info.atlasIndex);
        if (static_cast<size_t>(index) < letterSprites.size() && letterSprites[static_cast<size_t>(index)]) {
            Sprite* letter = letterSprites[static_cast<size_t>(index)];
            letter->setBatchNode(batch);
            letter->setAtlasIndex(info.atlasIndex);
            // The letter now owns that quad index, and marking it dirty makes it refresh the quad
            // from its own state.
            letter->setDirty(true);
        }
    }
}

// Returns a sprite for one atlas letter, creating it on the first request and reusing the child
// tagged with the letter index after that. Layout is brought up to date first, so the index refers
// to the current text. System fonts, a text sprite, out-of-range indexes and letters missing from
// the font give null.
Sprite* Label::getLetter(int letterIndex) {
    if (_systemFontDirty || _currentLabelType == LabelType::SYSTEM_FONT) {
        return nullptr;
    }
    catchUpWithPurge();
    if (_contentDirty) {
        updateContent();
    }
    if (_textSprite || letterIndex < 0 || letterIndex >= _limitShowCount ||
        static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        return nullptr;
    }
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    if (!info.def.isValid) {
        return nullptr;
    }
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(letterIndex))) {
        return existing;
    }
    const int page = info.def.pageIndex;
    if (!_fontAtlas || page < 0 || static_cast<size_t>(page) >= _batchNodes.size()) {
        return nullptr;
    }
    const Rect rect(info.def.u, info.def.v, info.def.width, info.def.height);
    Sprite* letter = Sprite::createWithTexture(_fontAtlas->getTexture(page), rect);
    if (!letter) {
        return nullptr;
    }
    letter->setBatchNode(_batchNodes[static_cast<size_t>(page)]);
    // Records hold the letter's top-left corner, so the sprite is centred on the letter: position
    // (10, 40) with an 8 by 12 letter gives (14, 34).
    letter->setPosition(Vec2(info.position.x + info.def.width / 2, info.position.y - info.def.height / 2));
    letter->setOpacity(_realOpacity);
    // The sprite takes over the quad stamped for this letter, and its tag lets alignText and
    // updateQuads find it again.
    addSpriteWithoutQuad(letter, info.atlasIndex, letterIndex);
    return letter;
}

} // namespace kiln
