#pragma once

#include <QString>
#include <QStringList>

namespace tunegrid {

// Orders names the way people number them: runs of digits compare by their value ("2 Song"
// before "10 Song"), the rest without regard to case; names equal that way keep a fixed order.
bool naturalLess(const QString& a, const QString& b);
void sortNaturally(QStringList& names);

} // namespace tunegrid
