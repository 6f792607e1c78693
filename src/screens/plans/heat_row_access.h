#pragma once
// A heat's reference row as assistive technology reads it: the frame the toolkit makes of it, whose
// first children are the texts the row paints where labels stood (its place, the round's name, the
// dance count: static text where each is painted), then its controls.

#include <QString>

class QAccessibleInterface;
class QObject;

namespace fc::screens {

// The accessibility factory for HeatRefRow (null for any other object).
QAccessibleInterface* heatRefRowAccessible(const QString& key, QObject* object);

} // namespace fc::screens
