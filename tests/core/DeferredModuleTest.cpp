#include "modules/HeifModule.h"
#include "modules/PdfModule.h"
#include "platform/DeferredModule.h"

#include <gtest/gtest.h>

// The modules the program loads on first use are found where it looks for
// them and give the functions their callers ask for.
TEST(DeferredModuleTest, finds_the_modules_and_their_functions)
{
    DeferredModule pdf(PdfModule::FileName);
    EXPECT_NE(pdf.function<PdfModule::TextLayer>(PdfModule::TextLayerSymbol), nullptr) << qPrintable(pdf.errorString());
    EXPECT_NE(pdf.function<PdfModule::RecognisedText>(PdfModule::RecognisedTextSymbol), nullptr);
    DeferredModule heif(HeifModule::FileName);
    auto *decode = heif.function<HeifModule::Decode>(HeifModule::DecodeSymbol);
    ASSERT_NE(decode, nullptr) << qPrintable(heif.errorString());
    QImage image;
    EXPECT_FALSE(decode(QByteArray("not a picture at all"), 1000, image));
    EXPECT_TRUE(image.isNull());
}

// A missing module or function is a null function with a reason, never a crash.
TEST(DeferredModuleTest, a_missing_module_or_function_says_why)
{
    DeferredModule missing("vantle_no_such_module.so");
    EXPECT_EQ(missing.function<void()>("anything"), nullptr);
    EXPECT_TRUE(missing.errorString().contains(QStringLiteral("vantle_no_such_module.so")));
    DeferredModule pdf(PdfModule::FileName);
    EXPECT_EQ(pdf.function<void()>("vantleNoSuchFunction"), nullptr);
    EXPECT_FALSE(pdf.errorString().isEmpty());
}
