#pragma once

// For code that calls libxml2 itself (the platform layer, importers).

#include <libxml/xmlerror.h>

namespace platform {

// Broken documents are common and the caller decides what to say about
// them. libxml2 reports through the parser context and, for encoding and I/O
// trouble, through the thread's handlers, whose defaults print: all are
// silenced while this lives.
class QuietLibxml {
public:
    QuietLibxml()
        : _generic(xmlGenericError)
        , _genericContext(xmlGenericErrorContext)
        , _structured(xmlStructuredError)
        , _structuredContext(xmlStructuredErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
        // Generic, so it converts to whichever error pointer type libxml2 takes.
        xmlSetStructuredErrorFunc(nullptr, [](void*, auto) {});
    }
    ~QuietLibxml()
    {
        xmlSetGenericErrorFunc(_genericContext, _generic);
        xmlSetStructuredErrorFunc(_structuredContext, _structured);
    }
    QuietLibxml(const QuietLibxml&) = delete;
    QuietLibxml& operator=(const QuietLibxml&) = delete;

private:
    static void ignoreGenericError(void*, const char*, ...) {}

    xmlGenericErrorFunc _generic;
    void* _genericContext;
    xmlStructuredErrorFunc _structured;
    void* _structuredContext;
};

} // namespace platform
