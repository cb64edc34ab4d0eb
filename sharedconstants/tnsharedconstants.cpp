/*
 * Defines the strings that other code shares by name instead of repeating the literal:
 * notification names, Safari bookmark keys, pasteboard types, file names, type tags and preference
 * keys. Two functions come with them: one tells folder types of bookmarks from the rest, the other
 * hands out a fixed list of action names. QString compares exactly, so a text that also occurs in
 * saved data or in another program cannot be changed here alone. The constants are built during
 * static initialisation, so static initialisers in other source files must not count on them being
 * ready.
 */
#include "sharedconstants/tnsharedconstants.h"

#include "platform/ui/pasteboard.h"

// Notification names
const QString TNWebHistoryUpdated = QStringLiteral("TNWebHistoryUpdated");
// The text is the constant's own name, as with the notification above. A sender and a receiver
// meet only if both use this very string.
const QString TNBookmarkUpdated = QStringLiteral("TNBookmarkUpdated");

// Names and keys of Safari's bookmark file
const QString SafariHistoryMenuName = QStringLiteral("History");
const QString SafariRendezbousMenuName = QStringLiteral("Rendezvous");
const QString SafariAddressBookMenuName = QStringLiteral("AddressBook");
const QString SafariBookmarksMenuName = QStringLiteral("BookmarksMenu");
const QString SafariBookmarksBarName = QStringLiteral("BookmarksBar");
const QString SafariBookmarkVersion = QStringLiteral("WebBookmarkFileVersion");
const QString SafariBookmarkUUIDName = QStringLiteral("WebBookmarkUUID");
const QString SafariBookmarkAutoTabName = QStringLiteral("WebBookmarkAutoTab");
// Lower case here, while SafariBookmarkTitleName is "Title": QString compares with case, so the
// two keys are not interchangeable. In Safari's file this one sits inside a bookmark's
// URIDictionary, and "Title" belongs to a list.
const QString SafariBookmarkURITitleName = QStringLiteral("title");
const QString SafariBookmarkURIDictionaryName = QStringLiteral("URIDictionary");
const QString SafariBookmarkURLName = QStringLiteral("URLString");
// A value, not a key: it is stored under "WebBookmarkType" and marks a single bookmark, where
// "WebBookmarkTypeList" marks a folder with children.
const QString SafariBookmarksTypeLeafName = QStringLiteral("WebBookmarkTypeLeaf");
const QString SafariBookmarksTypeListName = QStringLiteral("WebBookmarkTypeList");
const QString SafariBookmarkTypeName = QStringLiteral("WebBookmarkType");
const QString SafariBookmarkTitleName = QStringLiteral("Title");
const QString SafariBookmarkChildrenName = QStringLiteral("Children");

// Pasteboard types
// The platform's pasteboard writes and reads this format; the name is its.
const QString WebURLsWithTitlesPboardType = QString::fromLatin1(platform::webURLsWithTitlesFormat);
// The eight hex digits are the ASCII codes of a four-letter type: 75 72 6C 6E is u, r, l, n. The
// whole text is the type's name, so the space and the case of the digits count too.
const QString CorePasteboardFlavorType_urln = QStringLiteral("CorePasteboardFlavorType 0x75726C6E");
// A three-letter type is filled up to four bytes with a space, hence the 20 at the end.
const QString CorePasteboardFlavorType_url = QStringLiteral("CorePasteboardFlavorType 0x75726C20");
const QString CorePasteboardFlavorType_styl = QStringLiteral("CorePasteboardFlavorType 0x7374796C");
const QString CorePasteboardFlavorType_TEXT = QStringLiteral("CorePasteboardFlavorType 0x54455845");
const QString CorePasteboardFlavorType_ustl = QStringLiteral("CorePasteboardFlavorType 0x7573746C");
const QString CorePasteboardFlavorType_utxt = QStringLiteral("CorePasteboardFlavorType 0x75747874");
// The code is in capitals, unlike the constant's suffix: 52 54 46 20 is R, T, F and a space.
const QString CorePasteboardFlavorType_rtf = QStringLiteral("CorePasteboardFlavorType 0x52544620");
const QString TNPageInfoPboardType = QStringLiteral("TNPageInfoPboardType");
const QString TNBookmarkPboardType = QStringLiteral("TNBookmarkPboardType");

// File names
const QString TNKeyBindingsFileName = QStringLiteral("KeyBindings.dat");
const QString TNSearchEngineIconFileName = QStringLiteral("SearchEngineIcon.dat");
// A bare file name, like the others in this group: whoever opens the file has to put the directory
// before it.
const QString TNSearchEnginesFileName = QStringLiteral("SearchEngines.plist");
const QString TNHistoryFileName = QStringLiteral("History.plist");
const QString TNBookmarksFileName = QStringLiteral("Bookmarks.plist");

// Search engine entry types
const QString TNSearchEngineTypeSeparator = QStringLiteral("Separator");
const QString TNSearchEngineTypeFolder = QStringLiteral("Floder");
const QString TNSearchEngineTypeEngine = QStringLiteral("Engine");

// Browser names
const QString TNBrowserICab = QStringLiteral("iCab");
const QString TNBrowserOpera = QStringLiteral("Opera");
const QString TNBrowserOmniWeb = QStringLiteral("OmniWeb");
// The text is the full name with its space, so it cannot be derived from the constant's suffix as
// "Opera" can.
const QString TNBrowserIE = QStringLiteral("Internet Explorer");
const QString TNBrowserCamino = QStringLiteral("Camino");
const QString TNBrowserFirefox = QStringLiteral("Firefox");
const QString TNBrowserSafari = QStringLiteral("Safari");
const QString TNBrowserCorvane = QStringLiteral("Corvane");

// Bookmark types: the values of a bookmark's "type"
const QString TNBookmarkTypeRoot = QStringLiteral("Root");
// The menu and bar types have the same text as SafariBookmarksMenuName and SafariBookmarksBarName,
// so a string from one set compares equal to its counterpart in the other. Changing one side alone
// ends that.
const QString TNBookmarkTypeBookmarkMenu = QStringLiteral("BookmarksMenu");
const QString TNBookmarkTypeBookmarkBar = QStringLiteral("BookmarksBar");
const QString TNBookmarkTypeSmart = QStringLiteral("Smart");
const QString TNBookmarkTypeJavaScript = QStringLiteral("JaavScript");
const QString TNBookmarkTypeFolder = QStringLiteral("Folder");
const QString TNBookmarkTypeHTML = QStringLiteral("HTML");

// Tells whether a bookmark type counts as a folder, by exact match with four types. "Folder" gives
// true; "folder", "Smart", "HTML" and an empty string give false. A new type that is to count as a
// folder has to be added here, since nothing is inferred from the text.
bool TNBookmarkTypeIsFolder(const QString& type)
{
    // "BookmarksBar" fails the first two comparisons and matches the third. The order affects only
    // how many comparisons are made, not the answer.
    return type == TNBookmarkTypeRoot || type == TNBookmarkTypeFolder || type == TNBookmarkTypeBookmarkBar ||
           type == TNBookmarkTypeBookmarkMenu;
}

// Preference keys: the shelf reads TNTabSelectNewTabs; the rest are the host's
const QString TNUniversalAccessSoundJavaScriptDialog = QStringLiteral("soundJavaScriptDialog");
// A preference is found only under the exact key it was saved with, so a changed text here leaves
// the saved setting behind.
const QString TNUniversalAccessSoundPageLoadError = QStringLiteral("soundPageLoadError");
const QString TNUniversalAccessSoundPageLoadDone = QStringLiteral("soundPageLoadDone");
const QString TNUniversalAccessPlaySoundEffect = QStringLiteral("playSoundEffect");
const QString TNUniversalAccessScalingEnabled = QStringLiteral("scalingEnabled");
const QString TNUniversalAccessScaling = QStringLiteral("scaling");
// This key and the next keep the constant's full name, so the TN prefix is part of the key, unlike
// in the keys around them.
const QString TNThemeMetalIconNameKey = QStringLiteral("TNThemeMetalIconNameKey");
const QString TNThemeAquaIconNameKey = QStringLiteral("TNThemeAquaIconNameKey");
const QString TNTabDoubleClick = QStringLiteral("tabDoubleClick");
const QString TNTabOpenURLUseTab = QStringLiteral("tabOpenURLUseTab");
const QString TNTabTargetLinkUseTab = QStringLiteral("tabTargetLinkUseTab");
const QString TNTabSelectNewTabs = QStringLiteral("tabSelectNewTabs");
const QString TNPageDockStyle = QStringLiteral("pageDockStyle");
const QString TNTabStyle = QStringLiteral("tabStyle");
const QString TNSourceAlpha = QStringLiteral("sourceAlpha");
// The key is shorter than the constant's name: look for "sourceTransparent" in saved settings.
const QString TNSourceTransparentWindow = QStringLiteral("sourceTransparent");
const QString TNSourceKeywordColor = QStringLiteral("sourceKeywordColor");
const QString TNSourceNumberColor = QStringLiteral("sourceNumberColor");
const QString TNSourceCommentColor = QStringLiteral("sourceCommentColor");
const QString TNSourceTagColor = QStringLiteral("sourceTagColor");
const QString TNSourceBackgroundColor = QStringLiteral("sourceBackgroundColor");
const QString TNSourceDefaultColor = QStringLiteral("sourceDefaultColor");
// Name and size together have a key of their own beside the two separate ones below; nothing here
// keeps the three in step.
const QString TNSourceFontNameAndSize = QStringLiteral("sourceFontNameAndSize");
const QString TNSourceFontSize = QStringLiteral("sourceFontSize");
const QString TNSourceFontName = QStringLiteral("sourceFontName");
const QString TNAutoFillUserPass = QStringLiteral("autoFillUserPass");
const QString TNSecurityAllowAllURLSchemes = QStringLiteral("securityAllowAllURLSchemes");
// Unlike the key before it, this one has no "security" at the front, so the group cannot be picked
// out by a common beginning.
const QString TNSecurityCookieRemoveAtTermination = QStringLiteral("cookieRemoveAtTermination");
const QString TNSecurityEnableJavaScirptStatusMessage = QStringLiteral("enableJavaScirptStatusMessage");
const QString TNRSSRemoveArticles = QStringLiteral("rssRemoveArticles");
const QString TNRSSUpdates = QStringLiteral("rssUpdates");
const QString TNRSSShowArticlesNumber = QStringLiteral("rssShowArticlesNumber");
const QString TNDownloadNotification = QStringLiteral("downloadNotification");
const QString TNDownloadItemRemove = QStringLiteral("downloadItemRemove");
const QString TNDownloadSaveInDateDirectory = QStringLiteral("downloadSaveInDateDirectory");
const QString TNDownloadPath = QStringLiteral("downloadPath");
// The key says only "bookmarkUsageFlags", without the menu that the constant's name mentions.
const QString TNBookmarkMenuUsageFlags = QStringLiteral("bookmarkUsageFlags");
const QString TNBookmarkBarUseMultiLine = QStringLiteral("bookmarkBarUseMultiLine");
const QString TNBookmarkBarType = QStringLiteral("bookmarkBarType");
const QString TNGeneralTimeout = QStringLiteral("generalTimeout");
const QString TNGeneralLastPages = QStringLiteral("generalLastPages");
const QString TNGeneralSession = QStringLiteral("generalSession");
const QString TNGeneralHomePage = QStringLiteral("generalHomePage");
const QString TNGeneralBookmark = QStringLiteral("generalBookmark");
const QString TNGeneralNewTabsOpenWith = QStringLiteral("generalNewTabsOpenWith");
const QString TNGeneralNewWindowsOpenWith = QStringLiteral("generalNewWindowsOpenWith");
const QString TNDefaultTextEncoding = QStringLiteral("defaultTextEncoding");
const QString TNLoadsSameDomainImages = QStringLiteral("loadsSameDomainImagesAutomatically");
const QString TNAllowsAnimatedImages = QStringLiteral("allowsAnimatedImages");
const QString TNAutoOpenDownload = QStringLiteral("autoOpenDownload");
const QString TNUserAgentOtherName = QStringLiteral("userAgentOtherName");
const QString TNUserAgentOtherIsUging = QStringLiteral("userAgentOtherIsUging");
const QString TNUserAgentTarnelName = QStringLiteral("userAgentTarnelName");
const QString TNUserAgent = QStringLiteral("userAgent");
// The key carries WebKit's name and does not follow the pattern of this list, so it cannot be
// rebuilt from the constant's name.
const QString TNStyleSheetLocation = QStringLiteral("WebKitUserStyleSheetLocationPreferenceKey");

// Key-binding names
const QString TNKeyBindingEndEditing = QStringLiteral("TNKeyBindingEndEditing");
const QString TNKeyBindingStartEditing = QStringLiteral("TNKeyBindingStartEditing");

// Gives the same list on each call, by reference, so nothing is copied. The colon is part of each
// name, as in an Objective-C selector with one argument: a lookup for "closeTabAction" finds
// nothing, "closeTabAction:" does. The first call builds the list, and C++ makes threads that
// arrive meanwhile wait for it.
const QStringList& TNExceptionActions()
{
    // Made once and never freed, like the host's other process-wide lists.
    static const QStringList* const _exceptionActions = new QStringList{
        QStringLiteral("closeWindowAction:"),
        QStringLiteral("closeTabAction:"),
        QStringLiteral("orderFrontCharacterPalette:"),
        QStringLiteral("openHistoryItemAction:"),
        QStringLiteral("openBookmarkAction:"),
        QStringLiteral("arrangeInFront:"),
        QStringLiteral("alternateArrangeInFront:"),
        QStringLiteral("makeKeyAndOrderFront:"),
    };
    // Only the pointer is static and the list itself is on the heap, so the reference stays valid
    // even while static objects are being destroyed at exit.
    return *_exceptionActions;
}
