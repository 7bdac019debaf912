// The name the save dialog hands on: the filter's extension appended unless the name already has it.
#pragma once

#include <QString>

// name + ".pdf", unless name already ends in ".pdf" (letter case ignored). An empty name stays empty.
QString WithPdfExtension(const QString& name);
