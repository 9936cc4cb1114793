/*
 * Reads the Caps, Num and Scroll Lock lights through Xlib functions looked up at run time.
 * QueryLockState returns no value unless the platform is xcb, a display exists and both functions
 * were found; IndicatorOn relies on those checks and calls the pointers untested.
 */
#include "app/lockindicators.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <dlfcn.h>

namespace {

using InternAtomFn = Atom (*)(Display*, const char*, Bool);
using GetNamedIndicatorFn = Bool (*)(Display*, Atom, int*, Bool*, XkbIndicatorMapPtr, Bool*);

struct XkbCalls {
    InternAtomFn internAtom = nullptr;
    GetNamedIndicatorFn getNamedIndicator = nullptr;
};

// Qt's X11 platform plug-in has Xlib loaded already; borrow its functions instead of
// linking the program to X11, so that it still starts where X11 is absent.
const XkbCalls& Calls()
{
    // The first call settles the result for the whole run. QueryLockState tests for xcb before
    // calling this, so Xlib is already loaded by then; RTLD_NOLOAD gives null otherwise.
    static const XkbCalls calls = [] {
        XkbCalls c;
        if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
            c.internAtom = reinterpret_cast<InternAtomFn>(dlsym(lib, "XInternAtom"));
            c.getNamedIndicator = reinterpret_cast<GetNamedIndicatorFn>(dlsym(lib, "XkbGetNamedIndicator"));
        }
        return c;
    }();
    return calls;
}

bool IndicatorOn(Display* display, const char* name)
{
    const XkbCalls& c = Calls();
    // True means look up only: a name the X server does not know yields None and counts as off.
    const Atom atom = c.internAtom(display, name, True);
    if (atom == None)
        return false;
    Bool on = False;
    if (!c.getNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return false;
    return on != False;
}

}  // namespace

std::optional<LockState> QueryLockState()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr || Calls().internAtom == nullptr || Calls().getNamedIndicator == nullptr)
        return std::nullopt;
    LockState state;
    state.capsLock = IndicatorOn(display, "Caps Lock");
    state.numLock = IndicatorOn(display, "Num Lock");
    state.scrollLock = IndicatorOn(display, "Scroll Lock");
    return state;
}
