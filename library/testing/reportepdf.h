#pragma once

// Test support for the error reports: an in-process application server answering GN_DLOGE rows, a
// company with a logo, and the printed PDF read back as text, as tagged text and as a picture.

#include "platform/data/appserverprovider.h"
#include "platform/data/clientdataset.h"
#include "schema/errorlogcolumns.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

// Answers every provider with the rows given for it, and keeps what the last call asked.
class ProveedorEnProceso : public IAppServerProvider
{
public:
    std::map<QString, TDataPacket> paquetes;
    QString proveedorPedido;
    std::map<QString, Variant> parametrosPedidos;
    QString falla; // not empty: every call raises it

    TDataPacket GetRecords(const QString &providerName, const TParams &params, const QString &) override
    {
        proveedorPedido = providerName;
        parametrosPedidos.clear();
        for (int i = 0; i < params.Count(); ++i)
            parametrosPedidos[params[i].Name()] = params[i].Value();
        if (!falla.isEmpty())
            throw Exception(falla);
        return paquetes.at(providerName);
    }
};

// GN_DLOGE rows of company 3, session 77, one per text.
inline TDataPacket PaqueteGnDloge(const QStringList &pSlTextos)
{
    TDataPacket paquete(ErrorLogFields());
    int numero = 0;
    for (const QString &texto : pSlTextos)
        paquete.AppendRow({Variant(int16_t(3)), Variant(int32_t(77)), QStringLiteral("ana"),
                           QStringLiteral("ZNmPcaht"), Variant::FromDate(45292.5), Variant(int32_t(++numero)),
                           texto});
    return paquete;
}

// A navy logo with the company's initials, as PNG bytes in a blob value.
inline Variant LogoDePrueba()
{
    QImage imagen(400, 250, QImage::Format_RGB32);
    imagen.fill(QColor(20, 40, 110));
    QPainter pintor(&imagen);
    pintor.setPen(Qt::white);
    QFont fuente(QStringLiteral("Liberation Sans"), 60, QFont::Bold);
    pintor.setFont(fuente);
    pintor.drawText(imagen.rect(), Qt::AlignCenter, QStringLiteral("IA"));
    pintor.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "PNG");
    return QString::fromLatin1(bytes);
}

// The caller's company dataset, attached to the application server.
inline void LlenarEmpresa(TClientDataSet &pEmpresa, IAppServerProvider &pServidor)
{
    pEmpresa.setObjectName(QStringLiteral("CdsGnEmpre"));
    pEmpresa.RemoteServer = &pServidor;
    pEmpresa.FieldDefs().Add(QStringLiteral("NOM_EMPR"), ftString, 60);
    pEmpresa.FieldDefs().Add(QStringLiteral("NIT_EMPR"), ftString, 20);
    pEmpresa.FieldDefs().Add(QStringLiteral("PAI_EMPR"), ftString, 3);
    pEmpresa.FieldDefs().Add(QStringLiteral("BMP_REPO"), ftBlob);
    pEmpresa.CreateDataSet();
    pEmpresa.AppendRecord({QStringLiteral("Industrias Andinas S.A.C."), QStringLiteral("20512345678"),
                           QStringLiteral("PE"), LogoDePrueba()});
}

inline QString EjecutarHerramienta(const QString &pStPrograma, const QStringList &pSlArgumentos)
{
    QProcess proceso;
    proceso.start(pStPrograma, pSlArgumentos);
    if (!proceso.waitForFinished(60000) || proceso.exitCode() != 0)
        ADD_FAILURE() << pStPrograma.toStdString()
                      << " failed: " << proceso.readAllStandardError().toStdString();
    return QString::fromUtf8(proceso.readAllStandardOutput());
}

// The PDF's text as laid out, one entry per page.
inline QStringList PaginasPdf(const QString &pStPdf)
{
    QStringList paginas = EjecutarHerramienta(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-layout"), pStPdf, QStringLiteral("-")})
                              .split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

// The PDF's text with its bold and italic runs marked <b> and <i>; printed markup comes out escaped.
inline QString TextoConFormatoPdf(const QString &pStPdf)
{
    return EjecutarHerramienta(QStringLiteral("pdftohtml"),
                               {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"),
                                QStringLiteral("-q"), pStPdf});
}

constexpr int PuntosPorPulgada = 80;

inline QImage PrimeraPaginaPdf(const QString &pStPdf, const QString &pStPrefijo)
{
    EjecutarHerramienta(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(PuntosPorPulgada),
                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                         QStringLiteral("-singlefile"), pStPdf, pStPrefijo});
    return QImage(pStPrefijo + QStringLiteral(".png"));
}

// The pixel at a point of the paper, in millimetres from its top-left corner.
inline QPoint PuntoEnMm(double pExX, double pExY)
{
    return {qRound(pExX * PuntosPorPulgada / 25.4), qRound(pExY * PuntosPorPulgada / 25.4)};
}

inline bool EsGrisLineaImpar(const QColor &pColor)
{
    return std::abs(pColor.red() - 233) + std::abs(pColor.green() - 233) + std::abs(pColor.blue() - 233) <= 9;
}

// Every page carries the company header, its own number, the date and time, and the texts given.
inline void EsperarEncabezadoEnCadaPagina(const QStringList &pSlPaginas, const QStringList &pSlTextos)
{
    for (int i = 0; i < pSlPaginas.size(); ++i) {
        const QString &pagina = pSlPaginas[i];
        EXPECT_TRUE(pagina.contains(QStringLiteral("Industrias Andinas S.A.C."))) << "page " << i + 1;
        EXPECT_TRUE(pagina.contains(QStringLiteral("NIT: 20512345678"))) << "page " << i + 1;
        EXPECT_TRUE(pagina.contains(QStringLiteral("Página: %1\n").arg(i + 1)) ||
                    pagina.contains(QStringLiteral("Página: %1 ").arg(i + 1)))
            << "page " << i + 1;
        EXPECT_TRUE(pagina.contains(QStringLiteral("Fecha: "))) << "page " << i + 1;
        EXPECT_TRUE(pagina.contains(QStringLiteral("Hora: "))) << "page " << i + 1;
        for (const QString &texto : pSlTextos)
            EXPECT_TRUE(pagina.contains(texto)) << "page " << i + 1 << ": " << texto.toStdString();
    }
}
