/*
 * Lays out an atlas label by working directly on its fields. createStringSprites turns the current
 * text into one letter record per character and sets the content size. multilineText rewrites the
 * text with line breaks and recomputes the line count and kernings, leaving the records stale, so
 * createStringSprites must run again before records are read. alignText then shifts the x
 * positions of the records from the latest layout, line by line.
 */
#include "text/LabelTextFormatter.h"

#include <algorithm>
#include <string>

#include "core/Log.h"
#include "core/StringUtils.h"
#include "text/ContentScale.h"
#include "text/Label.h"

namespace kiln {

namespace {

// Drops trailing Unicode spaces, so a wrapped line does not end in blanks.
void trimTrailingSpace(std::u16string& text) {
    while (!text.empty() && StringUtils::isUnicodeSpace(text.back())) {
        text.pop_back();
    }
}

} // namespace

// Places letters top-down from nextY, one line height per break. Positions and the content size
// are divided by the content scale to get node units.
bool LabelTextFormatter::createStringSprites(Label* theLabel) {
    theLabel->_limitShowCount = 0;
    const std::u16string& text = theLabel->_currentUTF16String;
    const int length = static_cast<int>(text.size());
    if (length <= 0) {
        return false;
    }
    FontAtlas* atlas = theLabel->_fontAtlas;
    const float scale = textContentScale();
    const float lineHeight = theLabel->_commonLineHeight;
    // Five lines of height 20 give a total of 100, and the pen starts at the top.
    float totalHeight = lineHeight * theLabel->_currNumLines;
    float nextY = totalHeight;
    if (theLabel->_labelHeight > 0) {
        const float labelHeight = static_cast<float>(theLabel->_labelHeight) / theLabel->layoutScale() * scale;
        // Only whole lines are kept. With lines of height 20, a total of 100 and a label height of
        // 70, fitting is 60, and nextY becomes 70 for top, 65 for centre and 60 for bottom. A
        // non-positive line height skips the division.
        const float fitting =
            totalHeight <= labelHeight || lineHeight <= 0
                ? totalHeight
                : lineHeight * static_cast<float>(static_cast<int>(labelHeight / lineHeight));
        switch (theLabel->_vAlignment) {
        case TextVAlignment::TOP:
            nextY = labelHeight;
            break;
        case TextVAlignment::CENTER:
            nextY = (labelHeight + fitting) / 2.0f;
            break;
        case TextVAlignment::BOTTOM:
            nextY = fitting;
            break;
        }
        totalHeight = fitting;
    }

    const bool clip = theLabel->_currentLabelType == Label::LabelType::TTF && theLabel->_clipEnabled;
    const int* kernings = theLabel->_horizontalKernings;
    float penX = 0;
    float longestLine = 0;
    int lineIndex = 0;
    bool lineStart = true;
    int clipTop = 0;
    int clipBottom = 0;
    FontLetterDefinition definition;
    // The last letter placed: its pen end, advance and image width.
    float lastEnd = 0;
    int lastAdvance = 0;
    float lastWidth = 0;
    int offsetX = 0;
    int offsetY = 0;
    int advance = 0;

    for (int i = 0; i < length; ++i) {
        const char16_t c = text[static_cast<size_t>(i)];
        if (atlas && atlas->getLetterDefinitionForChar(c, definition)) {
            offsetX = static_cast<int>(definition.offsetX);
            offsetY = static_cast<int>(definition.offsetY);
            advance = definition.advanceX;
        } else {
            // The definition keeps the values of the previous lookup.
            definition.isValid = false;
            offsetX = offsetY = advance = -1;
        }

        if (c == u'\n') {
            theLabel->recordPlaceholderInfo(i);
            nextY -= lineHeight;
            // Once less than a line of height remains, the loop stops, so later characters get no
            // record and do not count in _limitShowCount.
            if (nextY < lineHeight) {
                break;
            }
            ++lineIndex;
            lineStart = true;
            penX = 0;
            continue;
        }

        // Clipping tracks the smallest top offset on the first line and the smallest bottom
        // margin, which is reset at each line start so it ends as the last line's value. Only
        // letters with height count.
        if (clip && definition.height > 0) {
            if (lineStart) {
                if (lineIndex == 0) {
                    clipTop = offsetY;
                }
                lineStart = false;
                clipBottom = definition.bottomMargin;
            } else {
                clipBottom = std::min(clipBottom, definition.bottomMargin);
                if (lineIndex == 0) {
                    clipTop = std::min(clipTop, offsetY);
                }
            }
        }

        const int kerning = kernings ? kernings[i] : 0;
        // Kerning is indexed by character position and is added before the scale division, like
        // the glyph offset.
        const Vec2 position((penX + offsetX + kerning) / scale, (nextY - offsetY) / scale);
        if (theLabel->recordLetterInfo(position, definition, i)) {
            const float end = penX + static_cast<float>(kerning + advance);
            longestLine = std::max(longestLine, end);
            // Extra spacing moves the pen after end is taken, so it never widens longestLine.
            penX = end + theLabel->_additionalKerning;
            lastEnd = end;
            lastAdvance = advance;
            lastWidth = definition.width * scale;
        } else {
            log("WARNING: can't find letter definition in font file for letter: %c", static_cast<char>(c));
        }
    }

    // A last glyph wider than its advance is not cut. Only a placed letter
    // counts: a final line break or a missing letter widens nothing.
    float width = longestLine;
    if (lastAdvance < lastWidth) {
        // A last letter ending at 50 with advance 10 and image width 14 gives a width of 54.
        width = std::max(longestLine, lastEnd - lastAdvance + lastWidth);
    }
    float height = theLabel->_labelHeight > 0
                       ? static_cast<float>(theLabel->_labelHeight) / theLabel->layoutScale() * scale
                       : totalHeight;
    if (clip) {
        // The combined trim is rounded down to whole scale units: with scale 2 and a trim of 5,
        // int(2.5) is 2, so the height drops by 4.
        height -= scale * static_cast<float>(static_cast<int>((clipTop + clipBottom) / scale));
        const size_t records = std::min(theLabel->_lettersInfo.size(), static_cast<size_t>(theLabel->_limitShowCount));
        for (size_t j = 0; j < records; ++j) {
            // Letters move down by the bottom trim so they stay inside the reduced height.
            theLabel->_lettersInfo[j].position.y -= clipBottom / scale;
        }
    }
    theLabel->setContentSize(Size(width / scale, height / scale));
    return true;
}

// Rebuilds the text from the laid-out records, inserting line breaks where a letter's right edge,
// times the x scale, passes the line start by more than the maximum width. For example, with a 100
// maximum, a line start of 0 and a letter at x 95 that is 10 wide, 105 breaks the line. The
// function always returns true.
bool LabelTextFormatter::multilineText(Label* theLabel) {
    const float scaleX = theLabel->getScaleX();
    const float maxWidth = static_cast<float>(theLabel->_maxLineWidth) / theLabel->layoutScale();
    const int count = std::min(theLabel->_limitShowCount, static_cast<int>(theLabel->_lettersInfo.size()));
    const std::u16string& source = theLabel->_currentUTF16String;
    const auto& records = theLabel->_lettersInfo;

    std::u16string result;
    std::u16string word;
    bool wordStarted = false;
    bool lineStarted = false;
    float wordStartX = -1;
    float lineStartX = -1;
    int j = 0;
    int skip = 0;

    while (j + skip < count) {
        // Invalid records are skipped: a line break flushes the pending word and starts a new
        // line, while other invalid records add nothing to the result.
        while (j + skip < count && !records[static_cast<size_t>(j + skip)].def.isValid) {
            if (static_cast<size_t>(j + skip) < source.size() && source[static_cast<size_t>(j + skip)] == u'\n') {
                trimTrailingSpace(word);
                word.push_back(u'\n');
                result += word;
                word.clear();
                wordStarted = false;
                lineStarted = false;
                wordStartX = -1;
                lineStartX = -1;
            }
            ++skip;
        }
        if (j + skip >= count || static_cast<size_t>(j + skip) >= source.size()) {
            break;
        }
        const Label::LetterInfo& info = records[static_cast<size_t>(j + skip)];
        const char16_t c = source[static_cast<size_t>(j + skip)];
        if (!wordStarted) {
            wordStartX = info.position.x * scaleX;
        }
        if (!lineStarted) {
            lineStartX = wordStartX;
        }

        const bool space = StringUtils::isUnicodeSpace(c);
        const bool cjk = StringUtils::isCJKUnicode(c);
        // A space ends a word, keeping the space. A non-CJK letter after CJK text also ends the
        // word and starts a new one with itself.
        if (space || (!cjk && !word.empty() && StringUtils::isCJKUnicode(word.back()))) {
            if (space) {
                word.push_back(c);
                result += word;
                word.clear();
            } else {
                result += word;
                word.assign(1, c);
            }
            wordStarted = false;
            wordStartX = -1;
            lineStarted = true;
            ++j;
            continue;
        }

        if ((info.position.x + info.contentSize.width) * scaleX - lineStartX > maxWidth) {
            if (!cjk && !theLabel->_lineBreakWithoutSpaces) {
                // The whole word moves to the next line.
                word.push_back(c);
                // A result made only of spaces is cleared, so no empty first line is emitted.
                if (result.find_first_not_of(u' ') != std::u16string::npos) {
                    trimTrailingSpace(result);
                } else {
                    result.clear();
                }
                if (!result.empty()) {
                    result.push_back(u'\n');
                }
                // The word stays pending and keeps its start x, so on the next pass the new line
                // is measured from where the word began.
                wordStarted = true;
                lineStarted = false;
                lineStartX = -1;
            } else {
                trimTrailingSpace(word);
                if (word.empty()) {
                    // Wider than a line: it keeps a line of its own.
                    word.push_back(c);
                } else {
                    // The character is revisited after the line break, because the ++j below
                    // cancels this step.
                    --j;
                }
                word.push_back(u'\n');
                result += word;
                word.clear();
                wordStarted = false;
                lineStarted = false;
                wordStartX = -1;
                lineStartX = -1;
            }
        } else {
            word.push_back(c);
            wordStarted = true;
            lineStarted = true;
        }
        ++j;
    }
    result += word;

    // Positions in _lettersInfo still describe the old text until createStringSprites runs again.
    theLabel->_currentUTF16String = result;
    theLabel->computeStringNumLines();
    theLabel->computeHorizontalKernings(theLabel->_currentUTF16String);
    return true;
}

// Widens the content to the label width when that is larger, then shifts every line so its last
// letter's right edge sits at the right side or the centre. With a width of 100 and a right edge
// of 60, the shift is 40 for right and 20 for centre.
bool LabelTextFormatter::alignText(Label* theLabel) {
    float contentWidth = theLabel->_contentSize.width;
    const float labelWidth = static_cast<float>(theLabel->_labelWidth) / theLabel->layoutScale();
    if (labelWidth > contentWidth) {
        theLabel->setContentSize(Size(labelWidth, theLabel->_contentSize.height));
        contentWidth = labelWidth;
    }
    const std::u16string& text = theLabel->_currentUTF16String;
    auto& records = theLabel->_lettersInfo;
    const int count = theLabel->_limitShowCount;
    int lineNumber = 0;
    int consumed = 0;
    std::u16string line;

    // Running one step past the count makes the final line end like a line break would.
    for (int ctr = 0; ctr <= count; ++ctr) {
        const char16_t c = static_cast<size_t>(ctr) < text.size() ? text[static_cast<size_t>(ctr)] : u'\0';
        if (c != u'\n' && c != u'\0') {
            line.push_back(c);
            continue;
        }
        const int lineLength = static_cast<int>(line.size());
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // Each earlier line break holds one record, so the index adds lineNumber. In "ab\ncd" the
        // last letter of "cd" is 2 + 2 - 1 + 1 = 4.
        const int lastIndex = consumed + lineLength - 1 + lineNumber;
        if (lastIndex < 0 || static_cast<size_t>(lastIndex) >= records.size() ||
            !records[static_cast<size_t>(lastIndex)].def.isValid) {
            // Left alone: its characters join the next line.
            continue;
        }
        const Label::LetterInfo& last = records[static_cast<size_t>(lastIndex)];
        float shift = 0;
        switch (theLabel->_hAlignment) {
        case TextHAlignment::RIGHT:
            shift = contentWidth - (last.position.x + last.contentSize.width);
            break;
        case TextHAlignment::CENTER:
            shift = contentWidth / 2.0f - (last.position.x + last.contentSize.width) / 2.0f;
            break;
        default:
            break;
        }
        if (shift != 0) {
            for (int k = 0; k < lineLength; ++k) {
                const int index = consumed + lineNumber + k;
                if (index >= 0 && static_cast<size_t>(index) < records.size()) {
                    records[static_cast<size_t>(index)].position.x += shift;
                }
            }
        }
        consumed += lineLength;
        ++lineNumber;
        line.clear();
    }
    return true;
}

} // namespace kiln
