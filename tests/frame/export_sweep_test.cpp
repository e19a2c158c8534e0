// A sweep of every export of the table (include/tavrel_exports.inc) with the
// sizes and data a careless or hostile caller passes: sizes -1, 0, 1, 2, 3
// and 17 for each count, counts whose 32-bit products overflow, and data with
// NaN, infinities, signed zeros, subnormals, 1e300, ties and constants.
// Every array is allocated to its exact length between guard cells (poisoned
// under AddressSanitizer, so a read beyond it is reported at once; checked for
// writes in every build).  Every call must return, touch nothing outside the
// caller's arrays, and write probabilities in [0, 1] (or NaN); it is repeated
// under Delphi's control words with rounding toward zero, and must give the
// same bits and leave the caller's control words as they were.
//
// The routines come from the export table itself.  A row's parameters are
// read from their declaration: a pointer's length is, by default, the first
// count after it in the list (x, n), or 1 when no count follows (an output
// such as p).  Rows whose arrays are sized otherwise, whose outputs are
// probabilities, or whose cost grows with a count's value have a line in
// kDescriptionRows below; see its comment for the notation.
#include "support/check.hpp"
#include "support/host_fp.hpp"
#include "tavrel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TV_SWEEP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TV_SWEEP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TV_SWEEP_POISON(p, n) ((void)(p), (void)(n))
#define TV_SWEEP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// ---- the per-routine descriptions ----
//
// Keyed by the exported symbol (the encoded one for C++ rows) or by the name,
// which then covers every row of that name.  Space-separated items:
//   x=EXPR     the length of pointer x: counts by name, integers, + - * / and
//              parentheses, sum(n) (the total of the integer array n), max(a,b);
//              a negative count counts as 0
//   #x         x is indexed by the caller's values (a table of ln i!, a column
//              number): a call whose x cannot be allocated is not made, where
//              otherwise an x beyond 2^31 - 1 elements must be refused unread
//   x:a,b,c    the values tried for count x instead of the usual sizes
//              (flags, codes, degrees)
//   !x         x is a probability output; !ret: the return value is one
//              (pointers named p, pval, pneg, ppos or prob are, unless ?x)
//   ?x         x is not a probability
//   ~x         the cost grows with the value of count x (or of the entries
//              of integer array x, such as an iteration limit): its huge
//              values are left out (the README names the cost)
//   x@a,b      the values tried for the real scalar x beside the usual ones
//   skip       not swept (a variable, or a routine the sweep cannot call)
// A new row of the table whose arrays follow the default rule needs nothing
// here; otherwise one line.
const std::vector<std::pair<std::string, std::string>> kDescriptionRows = {
    // Variables, and the k-tuple walk that the k-tuple tests drive (its arrays
    // follow the tuple being built, not a count of the call).
    {"Per", "skip"},
    {"Sav", "skip"},
    {"Generate", "skip"},
    // The optimiser and its finite-difference gradient, driven by the
    // library's own objective (BoxCoxMLMulti) on an n x m table.
    {"BFGS", "data=n*m x=m iter=1 ~iter"},
    {"Gradient", "data=n*m x=m g=m"},
    // Multivariate tests: tables of p variables; the normality tests and
    // the Kemeny distance visit every pair of observations.
    {"Kullback", "x1=n1*p x2=n2*p"},
    {"Hotelling", "x1=n1*p x2=n2*p"},
    {"JamesSue", "x1=n1*p x2=n2*p"},
    {"PuriSenTamura", "x1=n1*p x2=n2*p"},
    {"PuriSen", "x1=n1*p x2=n2*p"},
    {"MardiaKurtosisTest", "X=n*p ~n"},
    {"MardiaSkewnessTest", "X=n*p ~n"},
    {"HenzeZirklerTest", "X=n*p ~n"},
    {"ChiSquareFisherTest", "f=k e=k m=k"},
    {"ClassesOptimal", "~n"},
    // Consensus rankings: m rankings of k objects; the Kemeny search visits
    // all k! orders.
    {"_Z8LikenessPdS_l", "~n"},
    {"MeanRank", "X=k*m out=k"},
    {"Concord", "X=k*m"},
    {"KemenyMedian", "X=k*m out=k ~k ~m"},
    {"KemenyMean", "X=k*m out=k k:-1,0,1,2,3,4,6 ~m"},
    {"Antilex", "X=k*m row=k best=k"},
    // Similarity matrices and clusters of m objects on p variables.
    {"LikenessMatrix", "X=m*p D=m*m W=p*p code:-1,0,1,2,3,4,5,6,7,8,9,10,11,12,13 ~m ~p"},
    {"Gower", "X=m*p type=p S=m*m ~m"},
    {"LikenessMatrixMixed", "X=n*q type=q R=q*q ~q"},
    {"CanonicalCorrelationAnalysis", "X=n*p Y=n*q r=q B=q*q A=p*q chi=q df=q code:-1,0,1,2,3"},
    {"McQueen", "X=m*p cl=m centres=k*p ~m ~k ~p"},
    {"King", "X=m*p L=m-1 R=m-1 lev=m-1 ~m ~p"},
    {"Ward", "X=m*p L=m-1 R=m-1 lev=m-1 ~m"},
    {"ClusterPresentKW", "L=m-1 R=m-1 members=m*m size=m"},
    {"ClusterPresentMQ", "cl=m members=m*m size=m"},
    // Factor analysis, scaling and discriminant analysis.
    {"PrincipalFactor", "R=p*p V=p*p lambda=p"},
    {"PercentOfVariance", "R=p*p L=p*m pct=m"},
    {"Reduction", "R=p*p Rh=p*p method:-1,0,1,2,3,4"},
    {"MaximumLikelihood", "R=p*p L=p*p h=p"},
    {"Wilks", "S=p*p !ret"},
    {"Varimax", "L=p*m ~p ~m"},
    {"Thurstone27", "A=n*n v=n"},
    {"Thurstone", "X=k*m u=k w=m"},
    {"Torgerson", "B=n*n coords=n*n ev=n dim=1"},
    {"ScalarMatrix", "D=n*n B=n*n"},
    {"Kruskal", "X=n*a coords=n*n ev=n stress=maxit ~maxit"},
    {"FDA", "X=Nall*p sizes=k idx=sum(sizes) coef=k*(p+1)"},
    {"FDAClass", "x=p coef=k*(p+1)"},
    {"CDA", "X=Nall*p sizes=k idx=sum(sizes) coef=p*(p+1) centroids=k*p"},
    {"CDAClass", "x=p centroids=k*p coef=p*(p+1)"},
    {"LDA", "X=Nall*p sizes=k idx=sum(sizes) covs=k*p*p means=k*p sqrtdet=k"},
    // LDAClass's prob is a posterior only for the outputs of LDA (positive
    // determinant roots); the sweep's arbitrary sqrtdet make it any number.
    {"LDAClass", "x=p covs=k*p*p means=k*p sqrtdet=k ?prob"},
    {"_Z8LikenessPdS_lll", "T=n*p out=p*p"},
    // The multivariate Box-Cox on an n x p table.
    {"BoxCoxMulti", "X=n*p lambda=p ~n"},
    {"BoxCoxMLMulti", "X=n*p lambda=p"},
    {"BoxCoxTransformMulti", "x=p lambda=p y=p"},
    // Distribution functions: the value returned is a probability.
    {"NormalDistribution", "!ret"},
    {"TDistribution", "!ret"},
    {"ChiSquareDistribution", "!ret"},
    {"FDistribution", "!ret"},
    {"ChiSquareDistributionNC", "!ret"},
    {"GammaDistribution", "!ret"},
    {"LogNormalDistribution", "!ret"},
    {"SuJohnsonDistribution", "!ret"},
    {"LambdaDistribution", "!ret"},
    {"KuiperDistribution", "!ret"},
    {"A1", "!ret"},
    {"SMMDistribution", "!ret"},
    {"RangeDistribution", "!ret"},
    {"RangeStudentDistribution", "!ret"},
    {"DunnDistribution", "!ret"},
    {"CochranGDistribution", "!ret"},
    {"BinomialDensity", "!ret"},
    {"BinomialDistribution", "!ret"},
    {"McNemarDistribution", "!ret"},
    {"InverseSerialDistribution", "!ret ~n1 ~n2 ~r"},
    {"AbbeDistribution", "!ret"},
    {"PagurovaDistribution", "!ret"},
    {"GammaIncomplete", "!ret"},
    {"GammaIncomlete", "!ret"},
    {"BDistribution", "!ret"},
    {"_Z5Gammadd", "!ret"},
    {"r8_uniform_01", "!ret"},
    // Square matrices.
    {"EuclidNorma", "a=n*n"},
    {"EuclidNormaWithoutDiag", "a=n*n"},
    {"EuklidNorma0", "a=n*n"},
    {"Trace", "A=n*n"},
    {"Krauth", "a=n*n"},
    {"Gram", "g=n*n"},
    {"Choleski", "a=n*n l=n*n"},
    {"InverseMatrix", "a=n*n ainv=n*n"},
    {"Jacobi", "a=n*n v=n*n"},
    {"Eigen", "a=n*n b=n*n"},
    {"MatrixUnit", "a=n*n"},
    {"Gauss", "a=n*n b=n*m"},
    {"GaussL", "a=n*n b=n*m"},
    {"Mahalanobis", "W=p*p"},
    // Rectangular matrices and tables of observations (n rows, p or k columns).
    {"MatrixT", "a=m*n at=m*n"},
    {"MatrixMultiplyMatrix", "a=m*n b=n*p out=m*p ?p"},
    {"MatrixTMultiplyMatrix", "a=n*m b=n*p out=m*p ?p"},
    {"MatrixMultiplyMatrixT", "a=m*n b=p*n out=m*p ?p"},
    // Columns addressed by number, in 32-bit products as the README says.
    {"ColInterchange", "a=rows*(max(i,j)+1) #a"},
    {"_Z9FillUpColPdlld", "a=rows*(col+1) #a"},
    {"QRDecomposition", "a=m*n q=m*n r=n*n"},
    {"SingularValueDecomposition", "a=m*n u=m*n s=n*n v=n*n"},
    {"PseudoInverseMatrix", "a=m*n p=n*m ?p"},
    {"Solves", "a=rows*k b=max(rows,k)"},
    {"DifferenceMatrix", "x=len*k d=k*k metric:1,2,3,0,-1,17"},
    {"MeanVector", "X=n*p m=p ?p"},
    {"CovMatrix", "X=n*p S=p*p ?p"},
    {"CorrelationMatrix", "X=n*p R=p*p ?p"},
    {"LinearRegression", "y=n X=n*p b=p XtXinv=p*p lev=n sd=p ?p"},
    {"DurbinWatsonBetaPars", "X=n*k"},
    {"FarrarGlauber1", "X=n*k"},
    {"FarrarGlauber2", "X=n*k R2=k F=k prob=k !prob"},
    {"FarrarGlauber3", "X=n*k r=k*(k-1)/2 t=k*(k-1)/2 prob=k*(k-1)/2 row=k*(k-1)/2 col=k*(k-1)/2 !prob"},
    // The iteration limit is the caller's: *iter Newton passes at most.
    {"PoissonRegression", "y=n X=n*p beta=p var=p*p ?p ~iter"},
    {"LogisticRegression", "y=n X=n*p beta=p var=p*p ?p ~n ~p ~iter"},
    {"ProbitRegression", "y=n X=n*p beta=p var=p*p ?p ~n ~p ~iter"},
    {"CoxHazard", "t=n delta=n X=n*p beta=p info=p*p ?p ~n ~p ~iter"},
    {"Survive", "S=n u=n se=n lo=n hi=n"},
    {"Hazard", "H=n u=n se=n lo=n hi=n"},
    // Grouped samples: k groups of n[j] values end to end.
    {"ANOVA", "x=sum(n)"},
    {"KruskalWallis", "x=sum(n)"},
    {"Bartlett", "x=sum(n)"},
    {"Levene", "x=sum(n)"},
    {"Brown", "x=sum(n)"},
    {"Bhapkar", "x=sum(n)"},
    {"Deshpande", "x=sum(n) ~k"},
    {"BhapkarDeshpande", "x=sum(n) ~k"},
    {"_Z15MannWhitneyTestPdS_ll", "x=n1 y=n2"},
    {"Scheffe", "x=sum(n) t=k*(k-1)/2"},
    {"Dunn", "x=sum(n) d=k*(k-1)/2 se=k*(k-1)/2 z=k*(k-1)/2"},
    {"Conover", "x=sum(n) d=k*(k-1)/2 t=k*(k-1)/2"},
    {"Duncan", "x=sum(n) t=k*(k-1)/2 span=k*(k-1)/2"},
    {"ANCOVA", "data=2*sum(n) mX=k+4 mY=k+4 b=k+4 adj=k+4 se=k+4 Ftreat=k+4 Freg=k+4 Fhom=k+4 bw=k+4 bb=k+4 bt=k+4 gX=k+4 gY=k+4"},
    // Block designs and k groups of n values.
    {"RepeatedANOVA", "x=n*k"},
    {"Friedman", "x=n*k"},
    {"Quade", "x=n*k"},
    {"Page", "x=n*k"},
    {"CochraneQ", "x=n*k"},
    {"CochraneG", "x=n*k"},
    {"Tukey", "x=n*k q=k*(k-1)/2"},
    {"ScheffePair", "x=r*c Frow=r*(r-1)/2 Fcol=c*(c-1)/2"},
    {"ScheirerRayHare", "x1=r*k x2=r*k H=3 df=3"},
    {"MANOVA", "x=r*c Frows=1 Fcols=1 MSrows=1 MScols=1 MSres=1"},
    // Contingency tables, r x c or k x k.
    {"ChiSquare", "t=r*c"},
    {"Zelterman", "t=r*c"},
    {"SimonoffTsai", "t=r*c"},
    {"Hellinger", "t=r*c"},
    {"CressieRead", "t=r*c"},
    {"LikelihoodRatio", "t=r*c"},
    {"Haberman", "t=r*c"},
    {"Somers", "t=r*c ~r ~c"},
    {"Cramer", "t=r*c"},
    {"PearsonX", "t=r*c"},
    {"StuartMaxwellTest", "t=k*k"},
    {"BowkerTest", "t=k*k"},
    {"BhapkarTest", "t=k*k"},
    {"_Z7KendallPdllS_", "t=r*c ~r ~c"},
    {"FreemanHaltonMC", "T=r*c !ret"},
    {"GailMantel", "T=r*c"},
    // Tables of ln(i!) indexed by the counts.
    {"FisherProbability", "lf=max(max(i1,i2),max(i3,i4))+1 #lf"},
    {"BarnardProbability", "lf=max(i+k,j+l)+1 #lf"},
    {"BarnardTestProb", "lf=c1+c2+1 #lf"},
    // One-value inputs and outputs of other lengths.
    {"StudentTest", "mu0=1"},
    {"ChenTest", "mu0=1"},
    {"Pocket", "counts=k mids=k"},
    {"ROC", "tpr=m+n+2 fpr=m+n+2 thr=m+n+2 ~m ~n"},
    {"Fourier", "a=K+1 b=K+1 ~n ~K"},
    {"Weights", "inv=(deg+1)*(deg+1) W=(2*m+1)*(deg+1)"},
    {"PieceLinearFunction", "a=n b=n"},
    {"PolynomialFunction", "y=n x=n lo:0,1,2,3 c=hi-lo+1"},
    {"ExponentFunction", "p=3 ?p"},
    {"PowerFunction", "p=3 ?p"},
    {"HyperFunction", "p=3 ?p"},
    {"ExpPowerFunction", "p=3 ?p"},
    {"LogarithmFunction", "p=3 ?p"},
    {"LogisticFunction", "p=3 ?p"},
    {"CombinationAdd", "sel=k idx=k"},
    {"Entropy", "p=n ?p"},
    {"DispersionEntropy", "p=S ?p"},
    {"RankSavage", "s=n"},
    {"WilcoxonSignedTest", "y=n"},
    {"MovingAverage", "y=N s=N hi=N lo=N"},
    {"SortArrayCommonI", "v=n"},
    // Cost quadratic (or worse) in the sample size: no samples of 46341 and up.
    {"EppsPulleyTest", "~n"},
    {"IntervalKendall", "~n"},
    {"MedianVar", "~n"},
    {"Gini", "~n"},
    {"GammaFitting", "~n ~m"},
    {"GammaEstimate", "~n"},
    {"VanDerWaerdenTest", "~m ~n"},
    {"KlotzTest", "~m ~n"},
    // Cost linear in the value of a count (seconds at 2^31 - 1; no cheaper form
    // gives the same bits): LogFactorial and Combination sum that many
    // logarithms, Legendre's recurrence has that many steps.
    {"LogFactorial", "~n"},
    {"_Z11Combinationll", "~n ~k"},
    {"Legendre", "~n"},
    {"JonckheereTerpstra", "x=sum(n) ~k"},
    {"ShimazakiShinomoto", "cost=n width=n ~n"},
    {"LognormalEstimate", "~n"},
    {"_Z19LoglogisticEstimatePdS_lS_S_", "~n"},
    {"LognormalFitting", "~n ~m"},
    {"LoglogisticFitting", "~n ~m"},
    {"Hutcheson", "!pval"},
    {"FisherTest", "!pneg !ppos"},
};

// The descriptions by key; a key given twice is a mistake in the rows above.
const std::map<std::string, std::string>& descriptions() {
    static const std::map<std::string, std::string> by_key = [] {
        std::map<std::string, std::string> m;
        for (const auto& row : kDescriptionRows)
            if (!m.emplace(row.first, row.second).second) ADD_FAILURE() << "two descriptions of " << row.first;
        return m;
    }();
    return by_key;
}

// ---- parameters, read from the declaration's text ----

// callback: an objective or gradient argument, always the library's own pair
// (BoxCoxMLMulti and Gradient).
enum class kind { real, integer, ldouble, real_ptr, int_ptr, ldouble_ptr, callback };

template <class T> struct kind_of;
template <> struct kind_of<double> { static constexpr kind value = kind::real; };
template <> struct kind_of<tv_long> { static constexpr kind value = kind::integer; };
template <> struct kind_of<long double> { static constexpr kind value = kind::ldouble; };
template <> struct kind_of<double*> { static constexpr kind value = kind::real_ptr; };
template <> struct kind_of<const double*> { static constexpr kind value = kind::real_ptr; };
template <> struct kind_of<tv_long*> { static constexpr kind value = kind::int_ptr; };
template <> struct kind_of<const tv_long*> { static constexpr kind value = kind::int_ptr; };
template <> struct kind_of<long double*> { static constexpr kind value = kind::ldouble_ptr; };
template <> struct kind_of<ObjectiveFunction> { static constexpr kind value = kind::callback; };
template <> struct kind_of<GradientFunction> { static constexpr kind value = kind::callback; };

bool is_pointer(kind k) { return k == kind::real_ptr || k == kind::int_ptr || k == kind::ldouble_ptr; }

// The parameter names of "(const double* x, tv_long n)".
std::vector<std::string> parameter_names(const std::string& params) {
    std::vector<std::string> names;
    std::string inner = params.substr(1, params.size() - 2);
    std::size_t start = 0;
    while (start <= inner.size()) {
        std::size_t comma = inner.find(',', start);
        if (comma == std::string::npos) comma = inner.size();
        std::string p = inner.substr(start, comma - start);
        std::size_t end = p.find_last_not_of(" ");
        std::size_t begin = end;
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(p[begin - 1])) || p[begin - 1] == '_')) --begin;
        if (end != std::string::npos) names.push_back(p.substr(begin, end - begin + 1));
        start = comma + 1;
    }
    return names;
}

// ---- the values of one call ----

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSubnormal = 4.9406564584124654e-324;

// What the arrays of reals and the real scalars hold.
enum class data {
    ordinary,  // distinct values of both signs
    counts,    // small non-negative integers with ties
    one_nan,
    one_inf,
    one_minus_inf,
    zeros,
    minus_zeros,
    subnormals,
    huge,  // 1e300 among ordinary values
    ties,  // 0 and 1
    constant,
};
constexpr data kAllData[] = {data::ordinary, data::counts, data::one_nan, data::one_inf,
                             data::one_minus_inf, data::zeros, data::minus_zeros, data::subnormals,
                             data::huge, data::ties, data::constant};

double ordinary_value(std::size_t i) {
    static const double v[] = {0.75, 2.5, -1.25, 3.0, 0.1, 7.5, -0.5, 1.0, 4.25, 0.3, 12.0, -2.0, 0.6};
    return v[i % 13] + static_cast<double>(i / 13) * 0.0625;
}

double data_value(data d, std::size_t i, std::size_t n) {
    switch (d) {
        case data::ordinary: return ordinary_value(i);
        case data::counts: return static_cast<double>((i * 7) % 5);
        case data::one_nan: return i == n / 2 ? kQuietNaN : ordinary_value(i);
        case data::one_inf: return i == n / 2 ? kInfinity : ordinary_value(i);
        case data::one_minus_inf: return i == n / 2 ? -kInfinity : ordinary_value(i);
        case data::zeros: return 0.0;
        case data::minus_zeros: return -0.0;
        case data::subnormals: return kSubnormal * static_cast<double>(1 + i % 3);
        case data::huge: return i == n / 2 ? 1e300 : ordinary_value(i);
        case data::ties: return static_cast<double>(i % 2);
        case data::constant: return 2.5;
    }
    return 0.0;
}

// A real scalar of the call.
double scalar_value(data d) {
    switch (d) {
        case data::ordinary: return 0.5;
        case data::counts: return 3.0;
        case data::one_nan: return kQuietNaN;
        case data::one_inf: return kInfinity;
        case data::one_minus_inf: return -kInfinity;
        case data::zeros: return 0.0;
        case data::minus_zeros: return -0.0;
        case data::subnormals: return kSubnormal;
        case data::huge: return 1e300;
        case data::ties: return 1.0;
        case data::constant: return 2.5;
    }
    return 0.0;
}

constexpr tv_long kSizes[] = {-1, 0, 1, 2, 3, 17};
constexpr tv_long kHuge[] = {46341, 65536, 2147483647, -2147483647 - 1};
constexpr tv_long kBase = 3;

// The largest array the sweep allocates; a call needing a larger one that
// still has at most 2^31 - 1 elements is not made (it is legitimate and
// merely large), while a larger count must be refused without any read.
constexpr long long kLargestArray = 1 << 20;

// ---- a routine as the sweep sees it ----

struct description {
    bool skip = false;
    std::map<std::string, std::string> length;         // pointer -> expression
    std::map<std::string, std::vector<tv_long>> values;  // count -> values tried
    std::map<std::string, std::vector<double>> reals;    // real -> extra values
    std::set<std::string> probability;                 // outputs (or "ret")
    std::set<std::string> slow;                        // counts whose value is cost
    std::set<std::string> not_probability;
    std::set<std::string> indexed;
};

// Pointers that are single outputs (or single inputs) by their name.
const std::set<std::string> kSingleValues = {
    "p", "pval", "pneg", "ppos", "lo", "hi", "se", "med", "est", "mean", "var", "det", "chi2", "tau", "rho",
    "auc", "count", "width", "d1", "d2", "f", "x2", "L", "mu", "sigma", "lambda", "scale", "shape", "crit",
    "diff", "pi", "H", "df", "iter", "rotations", "pos", "m", "q1", "q3", "medoid", "lower", "upper", "c", "k",
    "v", "s", "method", "prob"};
const std::set<std::string> kProbabilityNames = {"p", "pval", "pneg", "ppos", "prob"};

description parse_description(const std::string& text) {
    description d;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        at = end;
        if (item.empty()) continue;
        if (item == "skip") {
            d.skip = true;
        } else if (item[0] == '!') {
            d.probability.insert(item.substr(1));
        } else if (item[0] == '#') {
            d.indexed.insert(item.substr(1));
        } else if (item[0] == '?') {
            d.not_probability.insert(item.substr(1));
        } else if (item[0] == '~') {
            d.slow.insert(item.substr(1));
        } else if (item.find('=') != std::string::npos) {
            const std::size_t eq = item.find('=');
            d.length[item.substr(0, eq)] = item.substr(eq + 1);
        } else if (item.find(':') != std::string::npos || item.find('@') != std::string::npos) {
            const bool real = item.find('@') != std::string::npos;
            const std::size_t sep = item.find(real ? '@' : ':');
            const std::string name = item.substr(0, sep);
            std::string list = item.substr(sep + 1) + ",";
            std::size_t p = 0;
            while (p < list.size()) {
                const std::size_t comma = list.find(',', p);
                const std::string v = list.substr(p, comma - p);
                if (real) d.reals[name].push_back(std::stod(v));
                else d.values[name].push_back(static_cast<tv_long>(std::stoll(v)));
                p = comma + 1;
            }
        } else {
            ADD_FAILURE() << "description item not understood: " << item;
        }
    }
    return d;
}

// The counts and integer arrays of one call, for the length expressions.
struct counts_view {
    const std::vector<std::string>* names;
    const std::vector<kind>* kinds;
    const std::vector<tv_long>* integers;                 // per parameter (counts)
    const std::vector<std::vector<tv_long>>* int_arrays;  // per parameter
};

// Evaluates a length expression in 64 bits; a negative count counts as 0.
class length_expression {
public:
    length_expression(const std::string& text, const counts_view& v) : s_(text), v_(v) {}
    long long value() {
        const long long r = sum();
        if (at_ != s_.size()) ADD_FAILURE() << "length expression not understood: " << s_;
        return r < 0 ? 0 : r;
    }

private:
    long long sum() {
        long long r = product();
        while (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) {
            const char op = s_[at_++];
            const long long t = product();
            r = op == '+' ? r + t : r - t;
        }
        return r;
    }
    long long product() {
        long long r = atom();
        while (at_ < s_.size() && (s_[at_] == '*' || s_[at_] == '/')) {
            const char op = s_[at_++];
            const long long t = atom();
            r = op == '*' ? saturate(static_cast<double>(r) * static_cast<double>(t)) : (t != 0 ? r / t : 0);
        }
        return r;
    }
    static long long saturate(double v) { return v > 4e18 ? 4000000000000000000LL : static_cast<long long>(v); }
    long long atom() {
        if (s_[at_] == '(') {
            ++at_;
            const long long r = sum();
            ++at_;  // ')'
            return r;
        }
        if (std::isdigit(static_cast<unsigned char>(s_[at_]))) {
            long long r = 0;
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) r = r * 10 + (s_[at_++] - '0');
            return r;
        }
        std::string name;
        while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_')) name += s_[at_++];
        if (name == "sum" || name == "max") {
            ++at_;  // '('
            if (name == "sum") {
                std::string arr;
                while (s_[at_] != ')') arr += s_[at_++];
                ++at_;
                const auto& a = (*v_.int_arrays)[index(arr)];
                long long t = 0;
                for (tv_long e : a) t += e > 0 ? e : 0;
                return t;
            }
            const long long a = sum();
            ++at_;  // ','
            const long long b = sum();
            ++at_;  // ')'
            return a > b ? a : b;
        }
        const long long c = (*v_.integers)[index(name)];
        return c > 0 ? c : 0;
    }
    std::size_t index(const std::string& name) {
        for (std::size_t i = 0; i < v_.names->size(); ++i)
            if ((*v_.names)[i] == name) return i;
        ADD_FAILURE() << "no parameter " << name << " in " << s_;
        return 0;
    }

    std::string s_;
    counts_view v_;
    std::size_t at_ = 0;
};

// An array between guard cells.
template <class T>
class guarded_array {
public:
    static constexpr int kGuard = 4;
    guarded_array(std::size_t n, const std::function<T(std::size_t)>& fill) : cells_(n + 2 * kGuard), n_(n) {
        std::memset(static_cast<void*>(cells_.data()), 0xA5, cells_.size() * sizeof(T));
        for (std::size_t i = 0; i < n; ++i) cells_[kGuard + i] = fill(i);
        snapshot_guards();
        TV_SWEEP_POISON(cells_.data(), kGuard * sizeof(T));
        TV_SWEEP_POISON(cells_.data() + kGuard + n_, kGuard * sizeof(T));
    }
    ~guarded_array() { unpoison(); }
    guarded_array(const guarded_array&) = delete;
    guarded_array& operator=(const guarded_array&) = delete;
    T* data() { return cells_.data() + kGuard; }
    std::size_t size() const { return n_; }
    void unpoison() {
        TV_SWEEP_UNPOISON(cells_.data(), kGuard * sizeof(T));
        TV_SWEEP_UNPOISON(cells_.data() + kGuard + n_, kGuard * sizeof(T));
    }
    // Whether the guard cells hold what they held before the call.
    bool intact() {
        unpoison();
        return std::memcmp(&cells_[0], guards_.data(), kGuard * sizeof(T)) == 0 &&
               std::memcmp(&cells_[kGuard + n_], guards_.data() + kGuard, kGuard * sizeof(T)) == 0;
    }
    // The bytes of the array itself (long double padding excluded).
    std::vector<unsigned char> contents() const {
        std::vector<unsigned char> b;
        const std::size_t width = std::is_same<T, long double>::value ? 10 : sizeof(T);
        for (std::size_t i = 0; i < n_; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(&cells_[kGuard + i]);
            b.insert(b.end(), p, p + width);
        }
        return b;
    }
    T at(std::size_t i) const { return cells_[kGuard + i]; }

private:
    void snapshot_guards() {
        guards_.resize(2 * kGuard);
        std::memcpy(guards_.data(), &cells_[0], kGuard * sizeof(T));
        std::memcpy(guards_.data() + kGuard, &cells_[kGuard + n_], kGuard * sizeof(T));
    }
    std::vector<T> cells_;
    std::vector<T> guards_;
    std::size_t n_;
};

// One call's arguments, built from the case.
struct call_case {
    std::vector<tv_long> integers;                 // per parameter (counts only)
    std::vector<std::vector<tv_long>> int_arrays;  // contents of integer arrays
    data array_data = data::ordinary;
    data scalar_data = data::ordinary;
    std::vector<double> reals;  // per parameter, for real scalars
    std::vector<long double> long_reals;  // the same, converted before the call
    std::string label;
};

struct outcome {
    bool made = false;          // false: an array would be larger than the sweep allocates
    std::string fault;          // empty when the call kept every rule
    std::vector<unsigned char> bits;  // the return value and every array, for the comparison
};

class routine {
public:
    routine(std::string name, std::string symbol, std::string params, std::vector<kind> kinds,
            std::function<double(std::vector<void*>&, const call_case&, const std::vector<kind>&)> invoke)
        : name_(std::move(name)), symbol_(std::move(symbol)), names_(parameter_names(params)),
          kinds_(std::move(kinds)), invoke_(std::move(invoke)) {
        auto it = descriptions().find(symbol_);
        if (it == descriptions().end()) it = descriptions().find(name_);
        if (it != descriptions().end()) desc_ = parse_description(it->second);
        if (names_.size() != kinds_.size()) ADD_FAILURE() << symbol_ << ": parameters not read";
        for (std::size_t i = 0; i < names_.size() && i < kinds_.size(); ++i)
            if (kinds_[i] == kind::real_ptr && kProbabilityNames.count(names_[i]) && !desc_.not_probability.count(names_[i]))
                desc_.probability.insert(names_[i]);
    }

    const std::string& symbol() const { return symbol_; }
    const std::string& name() const { return name_; }
    bool skipped() const { return desc_.skip; }

    // The cases of the sweep.
    std::vector<call_case> cases() const {
        std::vector<call_case> all;
        auto make = [&](tv_long all_counts, data arrays, data scalars, const std::string& label) {
            call_case c;
            c.integers.assign(kinds_.size(), 0);
            c.int_arrays.assign(kinds_.size(), {});
            c.reals.assign(kinds_.size(), 0.0);
            for (std::size_t i = 0; i < kinds_.size(); ++i) {
                if (kinds_[i] == kind::integer) c.integers[i] = all_counts;
                if (kinds_[i] == kind::real || kinds_[i] == kind::ldouble) c.reals[i] = scalar_value(scalars);
            }
            c.array_data = arrays;
            c.scalar_data = scalars;
            c.label = label;
            return c;
        };
        auto counts_of = [&](std::size_t i) -> std::vector<tv_long> {
            const auto it = desc_.values.find(names_[i]);
            if (it != desc_.values.end()) return it->second;
            std::vector<tv_long> v(std::begin(kSizes), std::end(kSizes));
            if (!desc_.slow.count(names_[i])) v.insert(v.end(), std::begin(kHuge), std::end(kHuge));
            return v;
        };
        // Every count at one size (where no count has its own values).
        bool any_own = false;
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] == kind::integer && desc_.values.count(names_[i])) any_own = true;
        std::vector<tv_long> together(std::begin(kSizes), std::end(kSizes));
        together.push_back(46341);
        together.push_back(65536);
        for (tv_long v : together) {
            call_case c = make(v, data::ordinary, data::ordinary, "all counts " + std::to_string(v));
            for (std::size_t i = 0; i < kinds_.size(); ++i)
                if (kinds_[i] == kind::integer && (desc_.values.count(names_[i]) || (v > 17 && desc_.slow.count(names_[i]))))
                    c.integers[i] = desc_.values.count(names_[i]) ? desc_.values.at(names_[i]).front() : kBase;
            all.push_back(c);
        }
        (void)any_own;
        // One count at a time.
        for (std::size_t i = 0; i < kinds_.size(); ++i) {
            if (kinds_[i] != kind::integer) continue;
            for (tv_long v : counts_of(i)) {
                call_case c = base_case(make);
                c.integers[i] = v;
                c.label = names_[i] + " = " + std::to_string(v);
                all.push_back(c);
            }
        }
        // Integer arrays: negative entries, entries whose total wraps.
        for (std::size_t i = 0; i < kinds_.size(); ++i) {
            if (kinds_[i] != kind::int_ptr || desc_.slow.count(names_[i])) continue;
            for (int pattern = 1; pattern <= 3; ++pattern) {
                call_case c = base_case(make);
                c.int_arrays[i] = {pattern == 1 ? -1 : pattern == 2 ? 2147483647 : 0, 2, 2147483647};
                c.label = names_[i] + " entries pattern " + std::to_string(pattern);
                all.push_back(c);
            }
        }
        // Real scalars one at a time at their own values.
        for (std::size_t i = 0; i < kinds_.size(); ++i) {
            const auto it = desc_.reals.find(names_[i]);
            if (it == desc_.reals.end()) continue;
            for (double v : it->second) {
                call_case c = base_case(make);
                c.reals[i] = v;
                c.label = names_[i] + " = " + std::to_string(v);
                all.push_back(c);
            }
        }
        // Data: in the arrays, in the scalars, in both; at the base size and at 17.
        for (tv_long size : {kBase, tv_long{17}})
            for (data d : kAllData)
                for (int where = 0; where < 3; ++where) {
                    call_case c = make(size, where == 1 ? data::ordinary : d, where == 0 ? data::ordinary : d,
                                       "data " + std::to_string(static_cast<int>(d)) + " in " +
                                           (where == 0 ? "arrays" : where == 1 ? "scalars" : "both") +
                                           ", counts " + std::to_string(size));
                    for (std::size_t i = 0; i < kinds_.size(); ++i)
                        if (kinds_[i] == kind::integer && desc_.values.count(names_[i]))
                            c.integers[i] = desc_.values.at(names_[i]).front();
                    all.push_back(c);
                }
        return all;
    }

    // Makes one call (in the host environment when `host` is given).
    outcome run(call_case c, const tvtest::fp_state* host) const {
        outcome out;
        // Conversions to long double load x87 registers: done here, before
        // the host's environment is set for the call.
        c.long_reals.resize(c.reals.size());
        for (std::size_t i = 0; i < c.reals.size(); ++i) c.long_reals[i] = static_cast<long double>(c.reals[i]);
        // Integer arrays first: real arrays may be sized by their totals.
        std::vector<std::vector<tv_long>> int_contents = c.int_arrays;
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] == kind::int_ptr && int_contents[i].empty()) {
                const long long n = length_of(i, c, int_contents);
                if (n > kLargestArray) return out;
                int_contents[i].assign(static_cast<std::size_t>(n), 0);
                for (long long e = 0; e < n; ++e)
                    int_contents[i][static_cast<std::size_t>(e)] = kSizes[static_cast<std::size_t>(e) % 6] + (e % 6 == 0 ? 3 : 0);
            } else if (kinds_[i] == kind::int_ptr) {
                // A pattern fills the array to its length, repeated.
                const long long n = length_of(i, c, {});
                if (n > kLargestArray) return out;
                std::vector<tv_long> full(static_cast<std::size_t>(n));
                for (long long e = 0; e < n; ++e)
                    full[static_cast<std::size_t>(e)] = c.int_arrays[i][static_cast<std::size_t>(e) % c.int_arrays[i].size()];
                int_contents[i] = full;
            }
        std::vector<std::unique_ptr<guarded_array<double>>> reals(kinds_.size());
        std::vector<std::unique_ptr<guarded_array<tv_long>>> ints(kinds_.size());
        std::vector<std::unique_ptr<guarded_array<long double>>> longs(kinds_.size());
        std::vector<void*> args(kinds_.size(), nullptr);
        for (std::size_t i = 0; i < kinds_.size(); ++i) {
            if (!is_pointer(kinds_[i])) continue;
            long long n = kinds_[i] == kind::int_ptr ? static_cast<long long>(int_contents[i].size())
                                                     : length_of(i, c, int_contents);
            if (n > 2147483647LL && desc_.indexed.count(names_[i])) return out;
            if (n > 2147483647LL) n = 0;  // must be refused: nothing to read
            if (n > kLargestArray) return out;
            const auto len = static_cast<std::size_t>(n);
            const bool prob_output = desc_.probability.count(names_[i]) != 0;
            if (kinds_[i] == kind::real_ptr) {
                reals[i] = std::make_unique<guarded_array<double>>(len, [&](std::size_t e) {
                    return prob_output ? -7.0 : data_value(c.array_data, e, len);
                });
                args[i] = reals[i]->data();
            } else if (kinds_[i] == kind::int_ptr) {
                const auto& v = int_contents[i];
                ints[i] = std::make_unique<guarded_array<tv_long>>(len, [&](std::size_t e) { return v[e]; });
                args[i] = ints[i]->data();
            } else {
                longs[i] = std::make_unique<guarded_array<long double>>(len, [&](std::size_t e) {
                    return static_cast<long double>(data_value(c.array_data, e, len));
                });
                args[i] = longs[i]->data();
            }
        }
        out.made = true;
        double result = 0.0;
        tvtest::fp_state after{};
        if (host) {
            result = tvtest::call_under(*host, [&] { return invoke_(args, c, kinds_); }, &after);
            const tvtest::fp_state held = tvtest::as_held(*host);
            // tavrel32 returns doubles in ST(0): loading a subnormal result
            // there, after the routine has handed back the caller's state,
            // raises the x87 denormal flag, as the calling convention does
            // for any caller.
            std::uint16_t flags = after.x87_flags;
#if defined(__i386__)
            if (std::fpclassify(result) == FP_SUBNORMAL) flags = static_cast<std::uint16_t>(flags & ~0x02u);
#endif
            if (after.mxcsr != held.mxcsr || after.x87_control != held.x87_control || flags != 0) {
                char buf[160];
                std::snprintf(buf, sizeof buf, " the caller's state changed (MXCSR %#x, x87 %#x, x87 flags %#x; set %#x, %#x);",
                              after.mxcsr, after.x87_control, after.x87_flags, held.mxcsr, held.x87_control);
                out.fault += buf;
            }
        } else {
            result = invoke_(args, c, kinds_);
        }
        out.bits.resize(sizeof result);
        std::memcpy(out.bits.data(), &result, sizeof result);
        auto in_unit = [](double p) { return std::isnan(p) || (p >= 0.0 && p <= 1.0); };
        if (desc_.probability.count("ret") && !in_unit(result))
            out.fault += " returned probability " + std::to_string(result) + ";";
        for (std::size_t i = 0; i < kinds_.size(); ++i) {
            bool ok = true;
            std::vector<unsigned char> b;
            if (reals[i]) {
                ok = reals[i]->intact();
                b = reals[i]->contents();
                if (desc_.probability.count(names_[i]))
                    for (std::size_t e = 0; e < reals[i]->size(); ++e) {
                        const double p = reals[i]->at(e);
                        if (p != -7.0 && !in_unit(p))
                            out.fault += " wrote probability " + std::to_string(p) + " to " + names_[i] + ";";
                    }
            } else if (ints[i]) {
                ok = ints[i]->intact();
                b = ints[i]->contents();
            } else if (longs[i]) {
                ok = longs[i]->intact();
                b = longs[i]->contents();
            }
            if (!ok) out.fault += " wrote outside " + names_[i] + ";";
            out.bits.insert(out.bits.end(), b.begin(), b.end());
        }
        return out;
    }

private:
    template <class Make>
    call_case base_case(Make& make) const {
        call_case c = make(kBase, data::ordinary, data::ordinary, "base");
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] == kind::integer && desc_.values.count(names_[i])) c.integers[i] = desc_.values.at(names_[i]).front();
        return c;
    }

    long long length_of(std::size_t i, const call_case& c, const std::vector<std::vector<tv_long>>& int_arrays) const {
        std::string expr;
        const auto it = desc_.length.find(names_[i]);
        if (it != desc_.length.end()) {
            expr = it->second;
        } else if (kSingleValues.count(names_[i])) {
            expr = "1";
        } else {
            expr = "1";
            for (std::size_t j = i + 1; j < kinds_.size(); ++j)
                if (kinds_[j] == kind::integer) {
                    expr = names_[j];
                    break;
                }
            if (expr == "1")
                for (std::size_t j = i; j-- > 0;)
                    if (kinds_[j] == kind::integer) {
                        expr = names_[j];
                        break;
                    }
        }
        std::vector<std::vector<tv_long>> arrays = int_arrays;
        arrays.resize(kinds_.size());
        const counts_view v{&names_, &kinds_, &c.integers, &arrays};
        return length_expression(expr, v).value();
    }

    std::string name_, symbol_;
    std::vector<std::string> names_;
    std::vector<kind> kinds_;
    description desc_;
    std::function<double(std::vector<void*>&, const call_case&, const std::vector<kind>&)> invoke_;
};

// ---- calling a routine through its own type ----

template <class T>
T argument(std::vector<void*>& args, const call_case& c, std::size_t i) {
    if constexpr (std::is_same<T, ObjectiveFunction>::value) {
        return &BoxCoxMLMulti;
    } else if constexpr (std::is_same<T, GradientFunction>::value) {
        return &Gradient;
    } else if constexpr (std::is_pointer<T>::value) {
        return static_cast<T>(args[i]);
    } else if constexpr (std::is_same<T, tv_long>::value) {
        return c.integers[i];
    } else if constexpr (std::is_same<T, long double>::value) {
        return c.long_reals[i];
    } else {
        return static_cast<T>(c.reals[i]);
    }
}

template <class R>
double as_result(R r) {
    if constexpr (std::is_same<R, long double>::value) return static_cast<double>(r);
    else return static_cast<double>(r);
}

template <class F, class R, class... A, std::size_t... I>
double call_with(F f, std::vector<void*>& args, const call_case& c, std::index_sequence<I...>) {
    if constexpr (std::is_void<R>::value) {
        f(argument<A>(args, c, I)...);
        return 0.0;
    } else {
        return as_result<R>(f(argument<A>(args, c, I)...));
    }
}

template <class R, class... A>
routine make_routine(const char* name, const char* symbol, const char* params, R (*f)(A...)) {
    return routine(name, symbol, params, {kind_of<A>::value...},
                   [f](std::vector<void*>& args, const call_case& c, const std::vector<kind>&) {
                       return call_with<R (*)(A...), R, A...>(f, args, c, std::index_sequence_for<A...>{});
                   });
}

#if defined(__i386__) && defined(_WIN32)
template <class R, class... A>
routine make_routine(const char* name, const char* symbol, const char* params, R(__stdcall* f)(A...)) {
    return routine(name, symbol, params, {kind_of<A>::value...},
                   [f](std::vector<void*>& args, const call_case& c, const std::vector<kind>&) {
                       return call_with<R(__stdcall*)(A...), R, A...>(f, args, c, std::index_sequence_for<A...>{});
                   });
}
#endif

std::vector<routine> table_routines() {
    std::vector<routine> all;
#define TV_PLAIN(ret, name, params, bytes) \
    all.push_back(make_routine(#name, #name, #params, static_cast<ret(TV_STD*) params>(&name)));
#define TV_ENCODED(ret, name, params, symbol) \
    all.push_back(make_routine(#name, symbol, #params, static_cast<ret(*) params>(&name)));
#define TV_ENCODED_STD(ret, name, params, symbol, bytes) \
    all.push_back(make_routine(#name, symbol, #params, static_cast<ret(TV_STD*) params>(&name)));
#define TV_DATA(type, name)
#include "tavrel_exports.inc"
#undef TV_PLAIN
#undef TV_ENCODED
#undef TV_ENCODED_STD
#undef TV_DATA
    return all;
}

class ExportSweep : public testing::TestWithParam<std::size_t> {};

TEST_P(ExportSweep, EveryCallReturnsAndKeepsToItsArrays) {
    static const std::vector<routine> all = table_routines();
    const routine& r = all[GetParam()];
    if (r.skipped()) GTEST_SKIP() << r.symbol() << " is not swept";
    const tvtest::fp_state delphi = tvtest::delphi_environment(tvtest::rounding::toward_zero);
    int made = 0, faults = 0;
    for (const call_case& c : r.cases()) {
        const outcome o = r.run(c, nullptr);
        if (!o.made) continue;
        ++made;
        if (!o.fault.empty()) {
            ++faults;
            ADD_FAILURE() << r.symbol() << " (" << c.label << "):" << o.fault;
            continue;
        }
        const outcome h = r.run(c, &delphi);
        if (!h.fault.empty() || h.bits != o.bits) {
            ++faults;
            ADD_FAILURE() << r.symbol() << " (" << c.label << ") under Delphi's control words:" << h.fault
                          << (h.bits != o.bits ? " other bits" : "");
        }
    }
    RecordProperty("calls", made);
    EXPECT_GT(made, 0) << r.symbol() << ": no call made";
    EXPECT_EQ(faults, 0);
}

std::string routine_label(const testing::TestParamInfo<std::size_t>& info) {
    static const std::vector<routine> all = table_routines();
    std::string s = all[info.param].symbol();
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s + "_" + std::to_string(info.param);
}

std::size_t routine_count() {
    static const std::size_t n = table_routines().size();
    return n;
}

INSTANTIATE_TEST_SUITE_P(Table, ExportSweep, testing::Range<std::size_t>(0, routine_count()), routine_label);

}  // namespace
