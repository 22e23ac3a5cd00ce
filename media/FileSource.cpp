#include "media/FileSource.h"

#include <QFile>
#include <QString>

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why name cannot be read, in words; empty for a regular file it may read.
// Looks at the name without opening it, which for a pipe would block.
QString RefusalOf(const char* name)
{
    const QString shown = QFile::decodeName(name);
    struct stat status {};
    if (::stat(name, &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return QStringLiteral("\"%1\" is a directory, not a media file.").arg(shown);
        if (!S_ISREG(status.st_mode))
            return QStringLiteral("\"%1\" is not a regular file.").arg(shown);
        if (::access(name, R_OK) == 0)
            return {};
    } else if (errno != EACCES) {
        return QStringLiteral("The file \"%1\" was not found.").arg(shown);
    }
    // A regular file it may not read, or a folder on the way it may not enter.
    return QStringLiteral("Permission denied: \"%1\" cannot be read.").arg(shown);
}

// A demuxer that reads a playlist or manifest takes its sources' errors for
// itself and tries again and again; the pipeline that holds it learns of the
// refusal all the same, on its own bus.
void TellPipeline(GstBaseSrc* source, const GError* refusal)
{
    auto* top = static_cast<GstObject*>(gst_object_ref(source));
    while (GstObject* parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    if (top != GST_OBJECT(source) && GST_IS_ELEMENT(top)) {
        if (GstBus* bus = gst_element_get_bus(GST_ELEMENT(top))) {
            gst_bus_post(bus, gst_message_new_error(GST_OBJECT(source), const_cast<GError*>(refusal), nullptr));
            gst_object_unref(bus);
        }
    }
    gst_object_unref(top);
}

gboolean Start(GstBaseSrc* source)
{
    gchar* location = nullptr;
    g_object_get(source, "location", &location, nullptr);
    const QString refusal = location ? RefusalOf(location) : QStringLiteral("No file name given");
    g_free(location);
    if (!refusal.isEmpty()) {
        GError* error = g_error_new_literal(FileRefusalDomain(), 0, refusal.toUtf8().constData());
        TellPipeline(source, error);
        gst_element_message_full(GST_ELEMENT(source), GST_MESSAGE_ERROR, FileRefusalDomain(), 0,
                                 g_strdup(error->message), nullptr, "", "", 0);
        g_error_free(error);
        return FALSE;
    }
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

} // namespace

GQuark FileRefusalDomain()
{
    return g_quark_from_static_string("desktrio-file-refusal");
}

void RegisterFileSource()
{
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
}
