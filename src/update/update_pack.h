#pragma once

#include "update/update_package.h"

namespace vellora {

struct UpdatePackRequest
{
    QString new_tree;     // the installation folder of the new version
    QString from_version; // the version the package updates
    QString to_version;   // the version it installs
    QString old_tree;     // the installation folder of the old version; empty: nothing to remove
    QString output;       // the package file to write
};

// Makes an update package from an installation folder: every regular file of the new tree with
// its SHA-256 digest and size, and, with an old tree, the old tree's files the new one lacks as
// removals. The written package is verified against the from-version before it is returned.
// Throws UpdatePackageError.
UpdatePackageInfo make_update_package(const UpdatePackRequest &request);

} // namespace vellora
