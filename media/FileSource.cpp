#include "media/FileSource.h"

#include <QDir>
#include <QFileInfo>

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why name cannot be read, if it cannot. Looks at the name without opening
// it, which for a pipe would block.
std::optional<FileRefusal> RefusalOf(const char* name)
{
    struct stat status {};
    if (::stat(name, &status) != 0) {
        switch (errno) {
        case EACCES:  // a folder on the way it may not enter
            return FileRefusal::NotReadable;
        case ELOOP:
            return FileRefusal::LinkLoop;
        case ENAMETOOLONG:
            return FileRefusal::NameTooLong;
        default:  // nothing there, or a file where a folder should be
            return FileRefusal::NotFound;
        }
    }
    if (S_ISDIR(status.st_mode))
        return FileRefusal::Directory;
    if (!S_ISREG(status.st_mode))
        return FileRefusal::NotRegular;
    if (::access(name, R_OK) != 0)
        return FileRefusal::NotReadable;
    return std::nullopt;
}

// The refusal in a few words, as the message's detail for a developer.
const char* DetailOf(FileRefusal why)
{
    switch (why) {
    case FileRefusal::NotFound:
        return "not found";
    case FileRefusal::LinkLoop:
        return "a loop of symbolic links";
    case FileRefusal::NameTooLong:
        return "name too long";
    case FileRefusal::NotReadable:
        return "may not be read";
    case FileRefusal::Directory:
        return "a directory";
    case FileRefusal::NotRegular:
        break;
    }
    return "not a regular file";
}

// The refusals posted on a pipeline's bus so far, one entry per reason and
// name, kept with the pipeline. Sources start on streaming threads of their
// own.
std::mutex postedMutex;

using Posted = std::set<std::string>;

GQuark PostedQuark()
{
    return g_quark_from_static_string("desktrio-file-refusals-posted");
}

// Whether the refusal is new to top; notes it if it is.
bool FirstOnce(GstObject* top, FileRefusal why, const char* location)
{
    std::lock_guard lock(postedMutex);
    auto* posted = static_cast<Posted*>(g_object_get_qdata(G_OBJECT(top), PostedQuark()));
    if (!posted) {
        posted = new Posted;
        g_object_set_qdata_full(G_OBJECT(top), PostedQuark(), posted,
                                [](gpointer data) { delete static_cast<Posted*>(data); });
    }
    return posted->insert(std::to_string(static_cast<int>(why)) + ':' + location).second;
}

// Posts the refusal straight on the bus of the outermost bin that holds the
// source (or the source's own, when it stands alone as a downloader's does),
// past any bin between that would keep it: a demuxer of playlists takes its
// segments' errors for itself and tries again and again.
void Post(GstBaseSrc* source, FileRefusal why, const char* location)
{
    auto* top = static_cast<GstObject*>(gst_object_ref(source));
    while (GstObject* parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    if (GST_IS_ELEMENT(top) && FirstOnce(top, why, location)) {
        if (GstBus* bus = gst_element_get_bus(GST_ELEMENT(top))) {
            GError* error = g_error_new_literal(FileRefusalDomain(), static_cast<gint>(why), location);
            gst_bus_post(bus, gst_message_new_error(GST_OBJECT(source), error, DetailOf(why)));
            g_error_free(error);
            gst_object_unref(bus);
        }
    }
    gst_object_unref(top);
}

gboolean Start(GstBaseSrc* source)
{
    gchar* location = nullptr;
    g_object_get(source, "location", &location, nullptr);
    const std::optional<FileRefusal> refusal = location ? RefusalOf(location) : FileRefusal::NotFound;
    if (refusal)
        Post(source, *refusal, location ? location : "");
    g_free(location);
    if (refusal)
        return FALSE;
    auto* fileSource = static_cast<GstBaseSrcClass*>(g_type_class_peek_parent(G_OBJECT_GET_CLASS(source)));
    return fileSource->start(source);
}

void InitClass(gpointer type, gpointer)
{
    GST_BASE_SRC_CLASS(type)->start = Start;
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(type), "Regular file source", "Source/File",
                                          "Reads a regular file, refusing pipes and devices",
                                          "Desktrio developers");
}

QString Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

GQuark FileRefusalDomain()
{
    return g_quark_from_static_string("desktrio-file-refusal");
}

QString FileRefusalText(FileRefusal why, const QString& chosen, const QString& refused)
{
    const QString file = Quoted(chosen);
    if (QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()) == QDir::cleanPath(refused)) {
        switch (why) {
        case FileRefusal::NotFound:
            return QStringLiteral("The file %1 was not found.").arg(file);
        case FileRefusal::LinkLoop:
            return QStringLiteral("%1 cannot be opened: its name leads round a loop of symbolic links.").arg(file);
        case FileRefusal::NameTooLong:
            return QStringLiteral("The name %1 is longer than the file system allows.").arg(file);
        case FileRefusal::NotReadable:
            return QStringLiteral("Permission denied: %1 cannot be read.").arg(file);
        case FileRefusal::Directory:
            return QStringLiteral("%1 is a directory, not a media file.").arg(file);
        case FileRefusal::NotRegular:
            return QStringLiteral("%1 is not a regular file.").arg(file);
        }
    }
    const QString named = Quoted(refused);
    switch (why) {
    case FileRefusal::NotFound:
        return QStringLiteral("%1 names %2, which was not found.").arg(file, named);
    case FileRefusal::LinkLoop:
        return QStringLiteral("%1 names %2, whose name leads round a loop of symbolic links.").arg(file, named);
    case FileRefusal::NameTooLong:
        return QStringLiteral("%1 names %2, a name longer than the file system allows.").arg(file, named);
    case FileRefusal::NotReadable:
        return QStringLiteral("Permission denied: %1 names %2, which cannot be read.").arg(file, named);
    case FileRefusal::Directory:
        return QStringLiteral("%1 names %2, which is a directory, not a media file.").arg(file, named);
    case FileRefusal::NotRegular:
        break;
    }
    return QStringLiteral("%1 names %2, which is not a regular file.").arg(file, named);
}

void RegisterFileSource()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        GstElement* fileSource = gst_element_factory_make("filesrc", nullptr);
        if (!fileSource)
            return;  // nothing to put ahead of: no file plays at all
        const GType parent = G_OBJECT_TYPE(fileSource);
        gst_object_unref(gst_object_ref_sink(fileSource));
        GTypeQuery sizes{};
        g_type_query(parent, &sizes);
        GTypeInfo info{};
        info.class_size = static_cast<guint16>(sizes.class_size);
        info.class_init = InitClass;
        info.instance_size = static_cast<guint16>(sizes.instance_size);
        const GType type = g_type_register_static(parent, "DesktrioFileSrc", &info, GTypeFlags{});
        gst_element_register(nullptr, "desktriofilesrc", GST_RANK_PRIMARY + 1, type);
    });
}
