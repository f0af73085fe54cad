#include "controls/qt/ShadoLbl.h"

#include <QPainter>

#include <algorithm>

TShadowLabel::TShadowLabel(QWidget* Parent) : TCustomLabel(Parent) {
    AutoSize = false;
    Transparent = true;
}

void TShadowLabel::SetLayout(TTextLayout Value) {
    if (Value == FLayout)
        return;
    FLayout = Value;
    Invalidate();
}

void TShadowLabel::SetLanguage(unsigned char Value) {
    if (FLanguage == 255)
        return;
    FLanguage = Value;
    Invalidate();
}

std::string TShadowLabel::LabelText() {
    std::string S;
    if (FLanguage == 255) {
        S = Caption();
    } else if (FLanguage != 0) {
        S = Caption_US;
        if (!Hint_US.empty())
            SetHint(Hint_US);
    } else {
        S = Caption();
    }
    if (S.empty())
        S = !Caption_US.empty() ? Caption_US : Caption();
    return S;
}

// The label's own setting: a panel that disables itself while sliding
// paints its labels into its face, and they keep their colours.
bool TShadowLabel::OwnEnabled() const {
    return !testAttribute(Qt::WA_ForceDisabled);
}

void TShadowLabel::Paint() {
    if (TCanvas* C = Canvas())
        DrawLabel(*C, 0, 0);
}

void TShadowLabel::DrawLabel(TCanvas& Canvas, int X, int Y) {
    if (!Canvas.Active())
        return;
    std::string S = LabelText();
    // An empty label still draws (a space), so a transparent one leaves
    // what is behind it untouched; a lone "&" is not taken as a prefix.
    if (S.empty() || (ShowAccelChar && S == "&"))
        S += ' ';

    unsigned Flags = Alignment == taRightJustify ? DT_RIGHT
                     : Alignment == taCenter     ? DT_CENTER
                                                 : DT_LEFT;
    if (WordWrap)
        Flags |= DT_WORDBREAK;
    if (!ShowAccelChar)
        Flags |= DT_NOPREFIX;
    if (Ellipsis == elEnd)
        Flags |= DT_END_ELLIPSIS;
    else if (Ellipsis == elPath)
        Flags |= DT_PATH_ELLIPSIS;

    TRect R = Bounds(X, Y, Width(), Height());
    const TFont SavedFont = Canvas.Font;
    const TBrush SavedBrush = Canvas.Brush;
    Canvas.Font = Font();
    // Drawn into a foreign canvas (a panel's face) the label keeps to its
    // own rectangle, as it does on its own canvas.
    QPainter* P = Canvas.Painter();
    P->save();
    P->setClipRect(QRect(R.Left, R.Top, R.Width(), R.Height()), Qt::IntersectClip);

    if (!Transparent) {
        Canvas.Brush.Color = Color;
        Canvas.Brush.Style = bsSolid;
        Canvas.FillRect(R);
    }
    Canvas.Brush.Style = bsClear;

    const bool On = OwnEnabled();
    const TColor Shadow = On ? ColorShadow : clGray;
    const TColor Text = On ? ColorText : clBtnShadow;

    if (ShowPath) {
        DrawBrokenLines(Canvas, S, R);
    } else {
        // A shortened line leaves room for its shadow, so the "…" is never
        // cut at the label's edge either.
        if (Ellipsis != elNone && ShadowOfX > 0)
            R.Right = std::max(R.Left, R.Right - ShadowOfX);
        TRect Calc = R;
        const int th = Canvas.DrawText(S, Calc, Flags | DT_CALCRECT);
        if (FLayout == tlCenter)
            R = Bounds(R.Left, R.Top + (Height() - th) / 2, R.Width(), R.Height());
        else if (FLayout == tlBottom)
            R = Bounds(R.Left, R.Top + (Height() - th), R.Width(), R.Height());
        TRect ShadowRect = Bounds(R.Left + ShadowOfX, R.Top + ShadowOfY, R.Width(), R.Height());
        Canvas.Font.Color = Shadow;
        Canvas.DrawText(S, ShadowRect, Flags);
        Canvas.Font.Color = Text;
        Canvas.DrawText(S, R, Flags);
    }

    P->restore();
    Canvas.Brush = SavedBrush;
    Canvas.Font = SavedFont;
}

namespace {

// Length in bytes of the UTF-8 sequence that starts with Lead.
std::size_t SequenceLength(unsigned char Lead) {
    if (Lead >= 0xF0)
        return 4;
    if (Lead >= 0xE0)
        return 3;
    if (Lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

// Lines are filled character by character up to the width (a paragraph
// break also ends a line); each is drawn shadow first, one text height
// below the last, until the next would pass the bottom.
void TShadowLabel::DrawBrokenLines(TCanvas& Canvas, const std::string& Text, const TRect& R) {
    const int LineHeight = std::max(1, Canvas.TextHeight("Ag"));
    const unsigned Flags = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_LEFT;
    const TColor Shadow = OwnEnabled() ? ColorShadow : clGray;
    const TColor TextColor = OwnEnabled() ? ColorText : clBtnShadow;
    int Top = R.Top;
    std::size_t Pos = 0;
    while (Pos < Text.size() && Top + LineHeight <= R.Bottom) {
        std::size_t End = Pos;
        std::string Line;
        while (End < Text.size() && Text[End] != '\r' && Text[End] != '\n') {
            const std::size_t Len =
                std::min(SequenceLength(static_cast<unsigned char>(Text[End])), Text.size() - End);
            const std::string Next = Line + Text.substr(End, Len);
            if (!Line.empty() && Canvas.TextWidth(Next) > R.Width())
                break;
            Line = Next;
            End += Len;
        }
        // Skip one line break (CR, LF or CR LF) that ended the line.
        if (End < Text.size() && Text[End] == '\r')
            ++End;
        if (End < Text.size() && Text[End] == '\n')
            ++End;
        TRect ShadowRect = Bounds(R.Left + ShadowOfX, Top + ShadowOfY, R.Width(), LineHeight);
        TRect LineRect = Bounds(R.Left, Top, R.Width(), LineHeight);
        Canvas.Font.Color = Shadow;
        Canvas.DrawText(Line, ShadowRect, Flags);
        Canvas.Font.Color = TextColor;
        Canvas.DrawText(Line, LineRect, Flags);
        Top += LineHeight;
        Pos = End;
    }
}
