# Reference probabilities for the Monte Carlo Freeman-Halton test: the exact
# share of tables strictly less probable than the observed one (ties within
# a relative 1e-7, as fisher.test judges them) beside fisher.test's p.
#   Rscript tests/hypothesis/freeman_halton_reference.R
strict <- function(m) {
  R <- rowSums(m); C <- colSums(m); N <- sum(m)
  lp <- function(t) sum(lfactorial(R)) + sum(lfactorial(C)) - lfactorial(N) - sum(lfactorial(t))
  lobs <- lp(m); s <- 0
  for (a in 0:min(R[1],C[1])) for (b in 0:min(R[1]-a,C[2])) for (d in 0:min(R[2],C[1]-a)) for (e in 0:min(R[2]-d,C[2]-b)) {
    t <- matrix(0,3,3); t[1,1]<-a; t[1,2]<-b; t[1,3]<-R[1]-a-b; t[2,1]<-d; t[2,2]<-e; t[2,3]<-R[2]-d-e
    t[3,1]<-C[1]-a-d; t[3,2]<-C[2]-b-e; t[3,3]<-C[3]-t[1,3]-t[2,3]
    if (all(t>=0) && t[3,3]==R[3]-t[3,1]-t[3,2]) { l <- lp(t); if (l < lobs - 1e-7) s <- s + exp(l) }
  }
  s
}
m <- matrix(c(3,1,0,2,5,1,0,2,6),3); print(strict(m), digits=17); print(fisher.test(m)$p.value, digits=17)
x <- 0:9; p <- dhyper(x,10,10,9); print(sum(p[p < dhyper(7,10,10,9)*(1-1e-7)]), digits=17)
