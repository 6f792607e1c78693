#pragma once
// AccountApi: deleting the account, signing out on every device and exporting the account's data.
// Any status from 200 to 299 passes; any other raises AccountApiException, whose message is the
// answer's JSON "message" when it is a text, otherwise "HTTP <status>". Nothing is retried.

#include "services/rest/rest_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace fc {

class AccountApi : public RestService {
public:
    using RestService::RestService;

    static constexpr std::chrono::milliseconds kExportTimeout{180'000};

    // DELETE /api/account.
    QCoro::Task<> deleteAccount() const;
    // POST /api/auth/sign-out-all without a body: every session of the user ends, this one too.
    QCoro::Task<> signOutEverywhere() const;
    // GET /api/account/export (180 s): the whole export document as text.
    QCoro::Task<QString> exportData() const;
};

} // namespace fc
