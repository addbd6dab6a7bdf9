alter table POOrder enable trigger all
alter table ICStockBill enable trigger all