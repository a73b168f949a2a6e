// `lesson export --scorm`: the web export as a SCORM package, for SCORM 1.2 or
// SCORM 2004 4th edition. The package is the web export's files, the LMS
// bridge (lms.js) and an imsmanifest.xml that lists every file, with one
// shareable content object whose launch page is the player's page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lesson {

enum class ScormEdition { v1_2, v2004 };

// "1.2" or "2004"; nothing for any other text.
std::optional<ScormEdition> parse_scorm_edition(const std::string& text);
const char* scorm_edition_name(ScormEdition edition);

// The manifest: title in UTF-8 (escaped here), the launch page and every file
// of the package but the manifest itself, by its path in the package.
std::string scorm_manifest(ScormEdition edition, const std::string& title, const std::string& launch,
                           const std::vector<std::string>& files);

// An XML ID made from a title: letters, digits, "-" and ".", starting with a
// letter ("lesson-" when the title gives none).
std::string scorm_identifier(const std::string& title);

struct ScormPackage {
  std::vector<std::string> files;  // in the package, manifest included
  size_t bytes = 0;                // of the zip
};

// Zips every file under site (a finished web export with its launch page)
// with the manifest into out_zip, through the one writer (platform/host_file.h),
// so a failed export leaves no half package. An existing out_zip is replaced
// only when it is an earlier package (its first entry the manifest). Errors
// are std::runtime_error (vpc::HostFileError among them) naming the file.
ScormPackage write_scorm_package(const std::filesystem::path& site, const std::filesystem::path& out_zip,
                                 const std::string& title, ScormEdition edition, const std::string& launch);

// `lesson export --scorm OUT.zip [--lesson DIR] [--edition 1.2|2004]`; the
// edition is 1.2 unless given, the one that every LMS takes. Exit status 0,
// 1 when the export fails, 2 on bad usage.
int run_export_scorm_command(const std::vector<std::string>& args, const std::filesystem::path& executable);

}  // namespace lesson
