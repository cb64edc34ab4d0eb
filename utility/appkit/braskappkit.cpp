/*
 * Fills the platform's class registry with the views, cells and controller that nibs create by
 * name. The first call runs the whole list; later calls find it done.
 */
#include "utility/appkit/braskappkit.h"

#include "platform/ui/classregistry.h"
#include "platform/ui/columnbrowser.h"
#include "platform/ui/imageview.h"
#include "platform/ui/outlineview.h"
#include "platform/ui/tabview.h"
#include "utility/appkit/bkbutton.h"
#include "utility/appkit/bkimagetextfieldcell.h"
#include "utility/appkit/bkmenubutton.h"
#include "utility/appkit/bktreecontroller.h"
#include "utility/appkit/bkviews.h"

namespace {

// Nibs name the platform's views without their namespace.
template <class T>
void registerPlatformClass(const char* name)
{
    // T needs a default constructor: the registry gets a function that makes a new object, without
    // arguments, at each call.
    platform::registerClass(QString::fromLatin1(name), [] { return new T; });
}

} // namespace

void registerBraskAppKitClasses()
{
    // A static local is initialised once, even when threads call together, so the list cannot run
    // twice. The returned true only gives the static a value to hold.
    static const bool registered = [] {
        platform::registerClass<BKButton>();
        platform::registerClass<BKMenuButton>();
        platform::registerClass<BKImageTextFieldCell>();
        platform::registerClass<BKTreeController>();
        platform::registerClass<BKSplitView>();
        platform::registerClass<BKScrollView>();
        platform::registerClass<BKColoredView>();
        platform::registerClass<BKTextField>();
        registerPlatformClass<platform::OutlineView>("OutlineView");
        registerPlatformClass<platform::ColumnBrowser>("ColumnBrowser");
        registerPlatformClass<platform::TabView>("TabView");
        registerPlatformClass<platform::ImageView>("ImageView");
        return true;
    }();
    (void)registered;
}
