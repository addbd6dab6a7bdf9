// CommonUtil: the runtime library's utility object: whether a file exists, and a plain
// read-only window that shows a long text to the user (the upgrade dialog's reports).
#pragma once

#include <QString>

class CommonUtil
{
public:
    // True when the path (Windows or host) names an existing file; False for a folder or a
    // path that no drive covers.
    bool FileExists(const QString& path) const;
    // Shows the text in a modal, read-only text window until the user closes it.
    void ShowText(const QString& text) const;
};

// The utility object, created on first use.
CommonUtil& GetCommonUtil();
