#pragma once
// The linked accounts page: one tile per service. Spotify always, Apple Music once the server
// answered that it offers it, and the video site's playback sign-in on this device. The linked
// state follows the server's pushes; linking opens the consent page in the browser.

#include "screens/accounts/linked_accounts_model.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace fc::screens {

class LinkedAccountsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit LinkedAccountsScreen(const LinkedAccountsInputs& inputs, QWidget* parent = nullptr);

    LinkedAccountsFlow& flow() { return *m_flow; }

private:
    void refresh();

    const LinkedAccountsInputs m_in;
    LinkedAccountsFlow* m_flow;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_tiles;
};

} // namespace fc::screens
