#pragma once

#include "framework/afx.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;

using LONG = int;

// A rectangle as left, top, right, bottom; right and bottom lie just outside it.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
};

// Font description as the program fills it in: every field counts in the device
// context's logical units (printer pixels under MM_TEXT).
constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    LONG lfHeight = 0;  // > 0: cell height (ascent + descent); < 0: character height; 0: default
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;  // 0: the default weight (400)
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

constexpr BYTE ANSI_CHARSET = 0;
constexpr LONG FW_NORMAL = 400;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;

// Text alignment.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

constexpr int MM_TEXT = 1;

// A font for one device context. The height of a LOGFONT is a cell height, so the point
// size is settled only when the font meets its device (CDC::SelectObject).
class CFont final {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // FALSE for a description no font can be made from (no face name ending within
    // LF_FACESIZE, or a font already made).
    BOOL CreateFontIndirect(const LOGFONT* logFont);
    BOOL DeleteObject();
    bool IsCreated() const { return m_bCreated; }
    const LOGFONT& GetLogFont() const { return m_logFont; }

private:
    LOGFONT m_logFont;
    bool m_bCreated = false;
};

// A device context over a painter on a printer (or on any paint device). Logical units
// are device pixels (MM_TEXT); the current font, pen position and text alignment are
// the context's own.
class CDC final {
public:
    explicit CDC(QPainter* painter);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* GetPainter() const { return m_pPainter; }

    // Selects `font` and returns the font that was selected (the context's own default
    // font at first). Null for a font that was never made.
    CFont* SelectObject(CFont* font);
    CFont* GetCurrentFont() const { return m_pFont; }
    // The context's font before any SelectObject.
    CFont* GetDefaultFont() const { return m_pDefaultFont.get(); }

    // Lines of `text` ("\n" breaks a line; "\r" is not drawn) inside `rect`, clipped to it
    // unless DT_NOCLIP. With DT_WORDBREAK a line wraps at blanks where it would pass the
    // right edge. A line that starts below the bottom edge is not drawn. Returns the
    // height of the text drawn.
    int DrawText(const QString& text, const CRect& rect, UINT format);
    QPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    // Returns the previous alignment.
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const { return m_nTextAlign; }
    int SetMapMode(int mode);
    int GetMapMode() const { return m_nMapMode; }

    // The Qt font for `font` on this device: the pixel size that gives the LOGFONT's cell
    // height.
    QFont RealizeFont(const CFont& font) const;

private:
    QPainter* m_pPainter;
    std::unique_ptr<CFont> m_pDefaultFont;
    CFont* m_pFont;
    QFont m_realizedFont;
    QPoint m_position;
    UINT m_nTextAlign = TA_LEFT;
    int m_nMapMode = MM_TEXT;
};
