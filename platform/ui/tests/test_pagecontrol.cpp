/*
 * Checks that hiding a tab, showing it again and activating its page keep the active page and the
 * visibility of the sheets in step.
 */
#include "platform/ui/pagecontrol.h"
#include "platform/ui/testing/guitestmain.h"

TEST(PageControl, HidesAndShowsATabAndBringsItsPageToTheFront)
{
    TPageControl pages;
    // Sheets join the page control in the order they are created, which gives progreso index 1.
    auto *registros = new TTabSheet(&pages, "Registros");
    auto *progreso = new TTabSheet(&pages, "Estadisticas del Proceso");
    // Needed for the isVisible() checks below, since Qt reports a child as visible only while its
    // ancestors are shown.
    pages.show();
    EXPECT_EQ(pages.PageCount(), 2);
    EXPECT_EQ(pages.Pages(1), progreso);
    EXPECT_EQ(progreso->PageIndex(), 1);
    EXPECT_EQ(progreso->Caption(), "Estadisticas del Proceso");

    progreso->SetTabVisible(false);
    EXPECT_FALSE(progreso->TabVisible());
    EXPECT_TRUE(registros->TabVisible());
    EXPECT_EQ(pages.ActivePage(), registros);

    progreso->SetTabVisible(true);
    pages.SetActivePage(progreso);
    EXPECT_TRUE(progreso->TabVisible());
    EXPECT_EQ(pages.ActivePage(), progreso);
    EXPECT_TRUE(progreso->isVisible());

    // Hiding the tab of the page in front brings a visible page forward.
    progreso->SetTabVisible(false);
    EXPECT_EQ(pages.ActivePage(), registros);
    EXPECT_FALSE(progreso->isVisible());
}
