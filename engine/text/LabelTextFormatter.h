#pragma once

namespace kiln {

class Label;

// The three steps of an atlas label's layout that work on its fields:
// placing the letters, wrapping lines at the maximum width and aligning lines.
class LabelTextFormatter {
public:
    // False only for an empty text.
    static bool createStringSprites(Label* theLabel);
    // Rewrites the label's text with line breaks so that lines fit its
    // maximum line width.
    static bool multilineText(Label* theLabel);
    // Moves each line's letters for centre or right alignment.
    static bool alignText(Label* theLabel);
};

} // namespace kiln
