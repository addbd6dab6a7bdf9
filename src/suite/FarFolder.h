// FarFolder.CRZAc, the remote twin of the account-set database class: the copy of CRZAc
// that runs on the database server, reached when the server is another machine. InitPRZAc
// signs in to that server's SQL Server, as the twin does before it serves anything; its
// file members are CRZAc's own (RZAcFiles), working on the paths of the machine the
// server stands on.
#pragma once

#include "suite/RZAcFiles.h"

namespace suite {

class FarFolder : public RZAcFiles
{
public:
    static constexpr auto ProgId = u"FarFolder.CRZAc";

    // Checks the login on the server (an empty user signs in with integrated security);
    // a refused login or a missing server raises the connection's error.
    void InitPRZAc(const QString& server, const QString& user, const QString& password);

protected:
    QString LangText(const QString& text) const override;
};

} // namespace suite
