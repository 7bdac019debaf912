// qpdf makes its crypto provider and its random data source on first use, in function-local statics. In
// batch, rows write on several threads at once, and the first two to compute a digest or draw random bytes
// (the /ID of a written file, an encrypted file's keys) would each meet those statics half-made as far as the
// thread sanitizer can tell: qpdf is not built with it, so the check that skips an initialised static is
// invisible to it. Making them once when the module loads orders them before every engine call: the load
// is waited for before any worker starts.
#include <exception>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QUtil.hh>

namespace {

bool MakeQpdfStatics() {
    try {
        QPDFCryptoProvider::getImpl();
        QUtil::random();
    } catch (const std::exception&) {
        // No crypto provider: the first call that needs one fails as it always did.
    }
    return true;
}

[[maybe_unused]] const bool kQpdfStaticsMade = MakeQpdfStatics();

}  // namespace
