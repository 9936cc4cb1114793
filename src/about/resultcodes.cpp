/*
 * Finds the sentence for a result code by walking a fixed table from the top.
 */
#include "about/resultcodes.h"

namespace {

struct ResultText {
    HRESULT code;
    const char* text;
};

// D3D_OK needs no row because it equals S_OK, both 0. The first match wins, so a second row for
// the same code would never be reached.
constexpr ResultText kResultTexts[] = {
    {S_OK, "The call succeeded."},
    {E_FAIL, "An undetermined error occurred."},
    {E_OUTOFMEMORY, "There is not enough memory to complete the call."},
    {E_INVALIDARG, "An argument passed to the call is not valid."},
    {D3DERR_OUTOFVIDEOMEMORY, "There is not enough display memory to complete the call."},
    {D3DERR_NOTFOUND, "The requested item or file was not found."},
    {D3DERR_DEVICELOST, "The device has been lost and cannot draw any more."},
    {D3DERR_NOTAVAILABLE, "The requested device or feature is not available on this display."},
    {D3DERR_INVALIDCALL, "The call is not valid: an argument or the device's state is wrong."},
    {D3DXERR_INVALIDDATA, "The data is not valid: the file holds no picture that can be read."},
};

}  // namespace

QString DescribeResult(HRESULT hr)
{
    for (const ResultText& entry : kResultTexts) {
        // The texts are read as Latin-1, so new rows must keep to those characters.
        if (entry.code == hr)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("n/a");
}
