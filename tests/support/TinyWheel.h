/*
 * Has a python3 child process zip a minimal package into a wheel and print the path, which becomes
 * the result. Folder, package and version reach the script as arguments, so nothing is pasted into
 * its source. RECORD lists a hash and size for each other file and is added last, with none for
 * itself, since a file can't hold its own digest.
 */
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>

namespace vantle::test {

// Writes a pure-Python wheel `<package>-<version>-py3-none-any.whl` into
// `folder` (its module holds `VALUE = 42`), for installs that stay offline
// with `--no-index --find-links <folder>`. Empty when python3 failed.
inline QString buildTinyWheel(const QString &folder, const QString &package = QStringLiteral("vantle_tiny"),
                              const QString &version = QStringLiteral("1.0"))
{
    static const char *script = R"PY(
import base64, hashlib, os, sys, zipfile
folder, package, version = sys.argv[1:4]
os.makedirs(folder, exist_ok=True)
info = "%s-%s.dist-info" % (package, version)
files = {
    package + "/__init__.py": "VALUE = 42\n",
    info + "/METADATA": "Metadata-Version: 2.1\nName: %s\nVersion: %s\n" % (package.replace("_", "-"), version),
    info + "/WHEEL": "Wheel-Version: 1.0\nGenerator: vantle-tests\nRoot-Is-Purelib: true\nTag: py3-none-any\n",
}
record = []
for name, text in files.items():
    digest = base64.urlsafe_b64encode(hashlib.sha256(text.encode()).digest()).rstrip(b"=").decode()
    record.append("%s,sha256=%s,%d" % (name, digest, len(text.encode())))
record.append(info + "/RECORD,,")
files[info + "/RECORD"] = "\n".join(record) + "\n"
path = os.path.join(folder, "%s-%s-py3-none-any.whl" % (package, version))
with zipfile.ZipFile(path, "w") as wheel:
    for name, text in files.items():
        wheel.writestr(name, text)
print(path)
)PY";
    QDir().mkpath(folder);
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), folder, package, version});
    // A python3 that can't be started also makes waitForFinished() return false, so a missing
    // interpreter ends here as well.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    // Python's print ends the path with a newline, which trimmed() takes off.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

} // namespace vantle::test
