#pragma once

#include <QCollator>

// How feed and article titles compare: as the person's language sorts
// them, case aside, numbers by their value ("site 2" before "site 10").
QCollator titleCollator();
