#pragma once
// CrashFallback: what the user sees in place of a view that failed to build. A dark surface with,
// centred, an error icon, "Something went wrong on this screen." and, smaller and muted, a hint to
// go back or restart. It has no actions and depends on nothing, so it cannot fail in turn.

#include <QWidget>

namespace fc::ui {

class CrashFallback final : public QWidget {
    Q_OBJECT
public:
    explicit CrashFallback(QWidget* parent = nullptr);
};

} // namespace fc::ui
